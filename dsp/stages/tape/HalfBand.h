#pragma once

#include <array>
#include <cstdint>

#include "TapeRings.h"

// The two half-band filters around the hysteresis, which runs at twice the
// working rate. Together they delay the signal by 20 samples: 8 for the
// interpolator and 12 for the decimator.
namespace HalfBand
{
constexpr int interpolatorDelay = 8;
constexpr int decimatorDelay = 12;
constexpr int delay = interpolatorDelay + decimatorDelay;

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

// The same taps laid out over contiguous windows, oldest entry first, padded
// to whole groups of four so the sums run four lanes wide.
namespace detail
{
// window[w] is 16 - w samples back (16 .. 1).
constexpr std::array<float, 16> interpolatorWindow()
{
    std::array<float, 16> k {};
    for (int i = 0; i < 8; ++i)
    {
        k[std::size_t(16 - (8 - i))] = interpolator[i];
        k[std::size_t(16 - (9 + i))] = interpolator[i];
    }
    return k;
}

// window[w] is 31 - w samples back; the taps sit on 0 .. 23 back.
constexpr std::array<float, 24> halfWindow()
{
    std::array<float, 24> k {};
    for (int i = 0; i < 12; ++i)
    {
        k[std::size_t(23 - (11 - i))] = decimatorHalf[i];
        k[std::size_t(23 - (12 + i))] = decimatorHalf[i];
    }
    return k;
}

// window[w] is 27 - w samples back; the taps sit on 0 .. 24 back.
constexpr std::array<float, 28> wholeWindow()
{
    std::array<float, 28> k {};
    k[27 - 12] = decimatorWholeCentre;
    for (int i = 0; i < 12; ++i)
    {
        k[std::size_t(27 - (11 - i))] = decimatorWhole[i];
        k[std::size_t(27 - (13 + i))] = decimatorWhole[i];
    }
    return k;
}

constexpr std::array<float, 16> interpolatorTaps = interpolatorWindow();
constexpr std::array<float, 24> halfTaps = halfWindow();
constexpr std::array<float, 28> wholeTaps = wholeWindow();

// Four running sums side by side, so the compiler can keep them in one
// vector register; n is a multiple of 4.
template <std::size_t n>
inline float dot(const std::array<float, n>& taps, const float* window) noexcept
{
    static_assert(n % 4 == 0, "taps come in groups of four");
    float lanes[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (std::size_t j = 0; j < n; j += 4)
        for (std::size_t l = 0; l < 4; ++l)
            lanes[l] += taps[j + l] * window[j + l];
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// The same with the window's newest entry, window[n - 1], passed in rather
// than read: it has just been stored, and a four-wide load over a one-wide
// store still in flight waits until the store completes.
template <std::size_t n>
inline float dotWithNewest(const std::array<float, n>& taps, const float* window, float newest) noexcept
{
    static_assert(n % 4 == 0, "taps come in groups of four");
    float lanes[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (std::size_t j = 0; j + 4 < n; j += 4)
        for (std::size_t l = 0; l < 4; ++l)
            lanes[l] += taps[j + l] * window[j + l];
    const float last[4] = { window[n - 4], window[n - 3], window[n - 2], newest };
    for (std::size_t l = 0; l < 4; ++l)
        lanes[l] += taps[n - 4 + l] * last[l];
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
} // namespace detail

// The half-sample value between 9 and 8 samples back; the entry written in
// the current sample is not used.
inline float interpolate(const TapeInputRing& ring, std::uint32_t ringIndex) noexcept
{
    const std::uint32_t position = ringIndex & TapeInputRing::mask;
    if (position >= 16)
        return detail::dot(detail::interpolatorTaps, ring.data + position - 16);
    float window[16];
    for (int w = 0; w < 16; ++w)
        window[w] = ring.read(ringIndex, 16 - w);
    return detail::dot(detail::interpolatorTaps, window);
}

// Both rings hold the current sample's values at 0 samples back, which are
// also passed in.
inline float decimate(const HalfBandRing& halfSamples, const HalfBandRing& wholeSamples, std::uint32_t ringIndex,
                      float newestHalf, float newestWhole) noexcept
{
    return detail::dotWithNewest(detail::halfTaps, halfSamples.window(ringIndex) + 8, newestHalf)
           + detail::dotWithNewest(detail::wholeTaps, wholeSamples.window(ringIndex) + 4, newestWhole);
}

inline float decimate(const HalfBandRing& halfSamples, const HalfBandRing& wholeSamples, std::uint32_t ringIndex) noexcept
{
    return decimate(halfSamples, wholeSamples, ringIndex, halfSamples.read(ringIndex, 0), wholeSamples.read(ringIndex, 0));
}
} // namespace HalfBand
