#pragma once

#include <cmath>

// Digital one-pole low-pass whose added zero restores the analog one-pole's
// magnitude at a match frequency fm (below Nyquist), so the corner keeps its
// shape near the top of the band instead of the bilinear cramping.
namespace MatchedDesign
{
// Zero of the section given cos(wm) and the wanted magnitude ratio Y:
// the root in [0, 1) of (1 - Y^2) z^2 + 2 (cos(wm) - Y^2) z + (1 - Y^2),
// otherwise the other root, whatever its value.
inline float zeroFor(float cosMatch, float magnitudeRatio) noexcept
{
    const float ySquared = magnitudeRatio * magnitudeRatio;
    const float u = cosMatch - ySquared;
    const float v = 1.0f - ySquared;
    const float discriminant = 4.0f * (u * u - v * v);
    const float e = std::sqrt(discriminant > 0.0f ? discriminant : 0.0f);
    const float z = -((2.0f * u + e) / v * 0.5f);
    if (z >= 0.0f && z < 1.0f)
        return z;
    return (e - 2.0f * u) / v * 0.5f;
}

struct OnePoleCoefficients
{
    float pole; // p
    float zero; // z
};

// cornerHz is the analog corner fa; matchHz is fm = min(0.4 fs, 20000) and
// cosMatch its cosine at the working rate; twoPiOverFs is 6.2831855 / fs.
inline OnePoleCoefficients onePole(float cornerHz, float matchHz, float cosMatch, float twoPiOverFs) noexcept
{
    const float p = std::exp(-(twoPiOverFs * cornerHz));
    const float ratio = matchHz / cornerHz;
    const float y = std::sqrt((p - 2.0f * cosMatch) * p + 1.0f) / (std::sqrt(ratio * ratio + 1.0f) * (1.0f - p));
    return { p, zeroFor(cosMatch, y) };
}

// The tape low-passes keep their zero inside [0, 0.95]: near a corner at the
// match frequency the quadratic has no usable root, and a zero close to 1
// would notch the top of the band. A zero that is not a number takes 0.95.
inline float limitedZero(float z) noexcept
{
    const float upper = z < 0.95f ? z : 0.95f;
    return upper > 0.0f ? upper : 0.0f;
}
} // namespace MatchedDesign

// Running state of one matched one-pole: unity gain at 0 Hz.
struct MatchedOnePole
{
    float previousInput = 0.0f;
    float previousOutput = 0.0f;

    float process(float x, MatchedDesign::OnePoleCoefficients c) noexcept
    {
        const float y = (c.zero * previousInput + x) * (1.0f - c.pole) / (c.zero + 1.0f) + c.pole * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }
};
