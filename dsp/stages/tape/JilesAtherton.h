#pragma once

#include <cmath>

#include "Tanh.h"

// Jiles-Atherton magnetisation of tape, solved per field step with Heun's
// method. Single precision throughout; the constants are the single-precision
// values of the model's parameters folded into the forms the slope uses.
namespace JilesAtherton
{
namespace Physical
{
constexpr double Ms = 350000.0;  // saturation magnetisation
constexpr double a = 22000.0;    // shape of the anhysteretic curve
constexpr double alpha = 0.0016; // inter-domain coupling
constexpr double c = 0.17;       // reversibility
constexpr double k0 = 22410.0;   // pinning
} // namespace Physical

constexpr float saturation = float(Physical::Ms);
constexpr float coupling = float(Physical::alpha);
constexpr float pinning = float(Physical::k0); // scaled by the bias
constexpr float magnetisationLimit = float(2.0 * Physical::Ms);

constexpr float irreversibleWeight = float(1.0 - Physical::c);
constexpr float reversibleWeight = float(Physical::c * Physical::Ms / Physical::a);
constexpr float reversibleCoupling = float(Physical::c * Physical::alpha * Physical::Ms / Physical::a);

// The Langevin function of x = He / a, L = coth x - 1/x, and its slope
// L' = 1/x^2 - 1/sinh^2 x, written in He; for |x| below seriesBelow their
// series x/3 - x^3/45 and 1/3 - x^2/15.
constexpr float shape = float(Physical::a);
constexpr float shapeSquared = float(Physical::a * Physical::a);
constexpr float inverseShape = float(1.0 / Physical::a);
constexpr float seriesLinear = float(1.0 / (3.0 * Physical::a));
constexpr float seriesCubic = float(1.0 / (45.0 * Physical::a * Physical::a * Physical::a));
constexpr float slopeAtZero = float(1.0 / 3.0);
constexpr float slopeQuadratic = float(1.0 / (15.0 * Physical::a * Physical::a));
constexpr float seriesBelow = 0.001f;

// Keeps the irreversible term finite where the pinning and the coupled
// difference cancel.
constexpr float smallestDenominator = 0.001f;

// The two parts of dM/dH; the corrector sums each part separately.
struct Slope
{
    float irreversible;
    float reversible;

    float value() const noexcept { return irreversibleWeight * irreversible + reversibleWeight * reversible; }
};

// dM/dH at magnetisation m and field h, for a field moving in `direction`
// (+1 or -1). `pinningTerm` is k0 times the bias's pinning factor. The
// arithmetic is the tanh polynomial's; the slope is the same either way.
template <TanhTaylor::Arithmetic arithmetic = TanhTaylor::Arithmetic::separate>
inline Slope slope(float m, float h, float direction, float pinningTerm) noexcept
{
    const float he = m * coupling + h;
    const float x = he * inverseShape;
    float langevin, langevinSlope;
    if (std::fabs(x) < seriesBelow)
    {
        // Series of coth x - 1/x and its derivative: the closed forms cancel
        // catastrophically here and divide by zero at He = 0.
        const float heSquared = he * he;
        langevin = (seriesLinear - heSquared * seriesCubic) * he;
        langevinSlope = slopeAtZero - heSquared * slopeQuadratic;
    }
    else
    {
        const float t = tapeTanhOfProduct<arithmetic>(he, inverseShape);
        langevin = 1.0f / t - shape / he;
        langevinSlope = 1.0f - 1.0f / (t * t) + shapeSquared / (he * he);
    }

    const float delta = saturation * langevin - m;
    float den = direction * pinningTerm - coupling * delta;
    if (std::fabs(den) < smallestDenominator)
        den = den >= 0.0f ? smallestDenominator : -smallestDenominator;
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

template <TanhTaylor::Arithmetic arithmetic = TanhTaylor::Arithmetic::separate>
inline HeunPrediction heunPredict(float m0, float h0, float fieldStep, float halfFieldStep, float pinningTerm) noexcept
{
    const float direction = fieldStep >= 0.0f ? 1.0f : -1.0f;
    const Slope start = slope<arithmetic>(m0, h0, direction, pinningTerm);
    return { m0, halfFieldStep, direction, start, m0 + start.value() * fieldStep };
}

template <TanhTaylor::Arithmetic arithmetic = TanhTaylor::Arithmetic::separate>
inline float heunCorrect(const HeunPrediction& p, float ht, float pinningTerm) noexcept
{
    const Slope end = slope<arithmetic>(p.predicted, ht, p.direction, pinningTerm);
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
