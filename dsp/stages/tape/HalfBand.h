#pragma once

#include <cstdint>

#include "TapeRings.h"

// The two half-band filters around the hysteresis, which runs at twice the
// working rate. Together they delay the signal by 20 samples: 8 for the
// interpolator and 12 for the decimator.
namespace HalfBand
{
// Interpolator taps, pair i on the entries 8 - i and 9 + i samples back, so
// the new value lies half-way between 8 and 9 samples back.
constexpr float interpolator[8] = {
    0.62884915f, -0.18999003f, 0.09317811f,   -0.048502173f,
    0.023978123f, -0.010417469f, 0.0035354383f, -0.00063117826f,
};

// Decimator taps on the half-sample ring, pair i on the entries 11 - i and
// 12 + i samples back.
constexpr float decimatorHalf[12] = {
    0.31675598f,   -0.10141811f,  0.056098744f,   -0.035397824f,
    0.023242868f,  -0.015281039f, 0.009830511f,   -0.006073744f,
    0.0035321352f, -0.0018798225f, 0.0008710414f, -0.0003112184f,
};

// Decimator taps on the whole-sample ring: the centre 12 samples back, then
// pair i on 12 - i and 12 + i. Away from the centre they are zeros of the
// design that keep only their rounding residue.
constexpr float decimatorWholeCentre = 0.500061f;
constexpr float decimatorWhole[12] = {
    1.9105597e-17f, -1.798142e-17f, 1.6231446e-17f, -1.4022946e-17f,
    1.1556828e-17f, -9.041158e-18f, 6.6653548e-18f, -4.5790316e-18f,
    2.8784469e-18f, -1.6020458e-18f, 2.6730443e-18f, -2.2035828e-19f,
};

// The half-sample value between 9 and 8 samples back; the entry written in
// the current sample is not used.
inline float interpolate(const TapeInputRing& ring, std::uint32_t ringIndex) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < 8; ++i)
        sum += interpolator[i] * (ring.read(ringIndex, 8 - i) + ring.read(ringIndex, 9 + i));
    return sum;
}

// Both rings hold the current sample's values at 0 samples back.
inline float decimate(const HalfBandRing& halfSamples, const HalfBandRing& wholeSamples, std::uint32_t ringIndex) noexcept
{
    float sum = decimatorWholeCentre * wholeSamples.read(ringIndex, 12);
    for (int i = 0; i < 12; ++i)
    {
        sum += decimatorHalf[i] * (halfSamples.read(ringIndex, 11 - i) + halfSamples.read(ringIndex, 12 + i));
        sum += decimatorWhole[i] * (wholeSamples.read(ringIndex, 11 - i) + wholeSamples.read(ringIndex, 13 + i));
    }
    return sum;
}
} // namespace HalfBand
