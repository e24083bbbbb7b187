#pragma once

#include <cmath>

#include "Tanh.h"

// Jiles-Atherton magnetisation of tape, solved per field step with Heun's
// method. Single precision throughout; the constants are the model's
// parameters folded into the forms the slope uses.
namespace JilesAtherton
{
constexpr float saturation = 350000.0f; // Ms
constexpr float coupling = 0.0016f;     // alpha
constexpr float pinning = 22410.0f;     // k0, scaled by the bias
constexpr float magnetisationLimit = 700000.0f; // 2 Ms

constexpr float irreversibleWeight = 0.83f;      // 1 - c
constexpr float reversibleWeight = 2.7045455f;   // c Ms / a
constexpr float reversibleCoupling = 0.0043272725f; // c alpha Ms / a

// The two parts of dM/dH; the corrector sums each part separately.
struct Slope
{
    float irreversible;
    float reversible;

    float value() const noexcept { return irreversibleWeight * irreversible + reversibleWeight * reversible; }
};

// dM/dH at magnetisation m and field h, for a field moving in `direction`
// (+1 or -1). `pinningTerm` is k0 times the bias's pinning factor.
inline Slope slope(float m, float h, float direction, float pinningTerm) noexcept
{
    const float he = m * coupling + h;
    const float x = he * 4.5454544e-5f; // He / a
    float langevin, langevinSlope;
    if (std::fabs(x) < 0.001f)
    {
        // Series of coth x - 1/x and its derivative: the closed forms cancel
        // catastrophically here and divide by zero at He = 0.
        const float heSquared = he * he;
        langevin = (1.5151515e-5f - heSquared * 2.0869856e-15f) * he;
        langevinSlope = 0.33333334f - heSquared * 1.3774104e-10f;
    }
    else
    {
        const float t = tapeTanh(x);
        langevin = 1.0f / t - 22000.0f / he;
        langevinSlope = 1.0f - 1.0f / (t * t) + 4.84e8f / (he * he);
    }

    const float delta = saturation * langevin - m;
    float den = direction * pinningTerm - coupling * delta;
    if (std::fabs(den) < 0.001f)
        den = den >= 0.0f ? 0.001f : -0.001f;
    const float irreversible = direction * delta >= 0.0f ? delta / den : 0.0f;
    const float reversible = langevinSlope / (1.0f - reversibleCoupling * langevinSlope);
    return { irreversible, reversible };
}

// One Heun step from (m0, h0) to the field h0 + fieldStep; halfFieldStep is
// fieldStep / 2, passed in because the second sub-step forms both from the
// signal difference rather than from the two fields. In two halves, the
// predictor and the corrector, for callers that put other work between them.
struct HeunPrediction
{
    float m0;
    float halfFieldStep;
    float direction;
    Slope start;
    float predicted;
};

inline HeunPrediction heunPredict(float m0, float h0, float fieldStep, float halfFieldStep, float pinningTerm) noexcept
{
    const float direction = fieldStep >= 0.0f ? 1.0f : -1.0f;
    const Slope start = slope(m0, h0, direction, pinningTerm);
    return { m0, halfFieldStep, direction, start, m0 + start.value() * fieldStep };
}

inline float heunCorrect(const HeunPrediction& p, float ht, float pinningTerm) noexcept
{
    const Slope end = slope(p.predicted, ht, p.direction, pinningTerm);
    return (reversibleWeight * (p.start.reversible + end.reversible)
            + irreversibleWeight * (p.start.irreversible + end.irreversible))
               * p.halfFieldStep
           + p.m0;
}

inline float heunStep(float m0, float h0, float ht, float fieldStep, float halfFieldStep, float pinningTerm) noexcept
{
    return heunCorrect(heunPredict(m0, h0, fieldStep, halfFieldStep, pinningTerm), ht, pinningTerm);
}

inline float heunStep(float m0, float h0, float ht, float pinningTerm) noexcept
{
    const float fieldStep = ht - h0;
    return heunStep(m0, h0, ht, fieldStep, fieldStep * 0.5f, pinningTerm);
}

// Bounds the magnetisation to twice saturation; a value that is not a number
// takes the upper bound, so a bad input sample cannot stick in the state.
inline float bounded(float m) noexcept
{
    const float upper = m < magnetisationLimit ? m : magnetisationLimit;
    return upper > -magnetisationLimit ? upper : -magnetisationLimit;
}
} // namespace JilesAtherton
