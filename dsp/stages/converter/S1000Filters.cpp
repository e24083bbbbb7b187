/*
 * Builds the S1000's fixed-frequency filter coefficients for one working rate: each design angle
 * is pre-warped against fs, and the stored analog prototypes go through the bilinear transform
 * with that value.
 */
#include "S1000Filters.h"

#include <cmath>

#include "../../Angles.h"

float S1000Design::prewarp(float angle, float fs) noexcept
{
    // Above 0.49 fs the pre-warp crowds the poles at z = -1: only there is the
    // design held at the common 0.45 fs ceiling.
    constexpr float safeAngle = 0.49f * Angles::pi;
    const float warped = angle / fs;
    // For example, the elliptic's angle at fs = 38 kHz gives 1.565, above 0.49 pi (1.539), so it
    // takes the ceiling angle; at 44.1 kHz it gives 1.349 and stays plain.
    return 1.0f / std::tan(warped < safeAngle ? warped : Angles::ceilingAngle);
}

S1000Coefficients S1000Coefficients::forRate(float fs) noexcept
{
    using namespace S1000Design;
    S1000Coefficients k {};
    const float c = prewarp(ellipticAngle, fs);
    for (int i = 0; i < 4; ++i)
        k.elliptic[i] = bilinear(ellipticPrototype[i], c);

    const float c1 = prewarp(lowRateAngle, fs);
    const float c2 = prewarp(lowRateLastAngle, fs);
    k.lowRateFirst[0] = bilinear(lowRatePrototype[0], c1);
    k.lowRateFirst[1] = bilinear(lowRatePrototype[1], c1);
    // The first-order section uses the same pre-warp as the two sections before it.
    k.lowRatePole = firstOrderLowpass(lowRatePoleCorner, c1);
    k.lowRateLast = bilinear(lowRateLastPrototype, c2);

    k.voicing[0] = bilinear(voicingPeak, prewarp(voicingPeakAngle, fs));
    k.voicing[1] = bilinear(voicingDip, prewarp(voicingDipAngle, fs));
    return k;
}
