#pragma once

#include <cmath>

#include "MatchedOnePole.h"

// Two-pole low-pass from the analog poles -sigma +/- j omegaD placed by the
// matched z-transform, with one added zero that restores the analog
// prototype's magnitude at the match frequency, scaled to unity gain at 0 Hz.

// The zero of a matched design, including the degenerate case of a wanted
// magnitude ratio of exactly 1 (only at working rates of a few tens of Hz),
// where the quadratic loses its square term and its one root is z = 0.
inline float matchedZero(float cosMatch, float magnitudeRatio) noexcept
{
    const float z = MatchedDesign::zeroFor(cosMatch, magnitudeRatio);
    return std::isfinite(z) ? z : 0.0f;
}

// The match angle wm = 2 pi fm / fs and its double, as cosines and sines.
struct MatchAngle
{
    float cosW, sinW, cos2W, sin2W;

    static MatchAngle of(float wm) noexcept
    {
        return { std::cos(wm), std::sin(wm), std::cos(2.0f * wm), std::sin(2.0f * wm) };
    }
};

// wm = 0.8 pi: the match frequency 0.4 fs of the converter's pole pairs.
constexpr MatchAngle matchAtFourTenthsOfRate { -0.809017f, 0.58778525f, 0.309017f, -0.95105654f };

struct PolePairCoefficients
{
    float r;
    float twoCosTheta;
    float twoRCosTheta;
    float rSquared;
    float u;         // U = 1 - 2 r cos(theta) + r^2, the poles' gain at 0 Hz
    float zero;      // z
    float onePlusZero;
};

// r = exp(-sigma / fs), theta = omegaD / fs; prototypeMagnitude is the analog
// prototype's |H| at the match frequency.
inline PolePairCoefficients matchedPolePair(float r, float theta, const MatchAngle& m, float prototypeMagnitude) noexcept
{
    const float cosTheta = std::cos(theta);
    const float twoRCosTheta = 2.0f * r * cosTheta;
    const float rSquared = r * r;
    const float u = 1.0f - twoRCosTheta + rSquared;
    // |1 - 2 r cos(theta) e^(-j wm) + r^2 e^(-2j wm)|: the poles' magnitude at wm.
    const float re = 1.0f - twoRCosTheta * m.cosW + rSquared * m.cos2W;
    const float im = twoRCosTheta * m.sinW - rSquared * m.sin2W;
    const float poleMagnitude = std::sqrt(re * re + im * im);
    const float z = matchedZero(m.cosW, poleMagnitude * prototypeMagnitude / u);
    return { r, 2.0f * cosTheta, twoRCosTheta, rSquared, u, z, 1.0f + z };
}

struct MatchedPolePair
{
    float w1 = 0.0f;
    float w2 = 0.0f;

    float process(float x, const PolePairCoefficients& k) noexcept
    {
        const float w = x + k.twoRCosTheta * w1 - k.rSquared * w2;
        const float y = (w + k.zero * w1) * k.u / k.onePlusZero;
        w2 = w1;
        w1 = w;
        return y;
    }

    // The same section read one sample later: the output is formed from the
    // two previous states, before this sample's update.
    float processDelayed(float x, const PolePairCoefficients& k) noexcept
    {
        const float y = (w1 + k.zero * w2) * k.u / k.onePlusZero;
        const float w = x + k.twoRCosTheta * w1 - k.rSquared * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};
