#include "TapeVoicing.h"

#include <cmath>
#include <limits>

#include "../../Angles.h"
#include "VariantSelection.h"

void TapeVoicing::setRate(float fs) noexcept
{
    fadeUpStep = 50.0f / fs;
    fadeDownStep = 200.0f / fs;
    match = MatchTerms::forRate(fs);
    piOverFs = Angles::pi / fs;
    frequencyLimit = Angles::ceilingFraction * fs;

    designedRow = -1;
    wearCorner = std::numeric_limits<float>::quiet_NaN();
    biasCorner = std::numeric_limits<float>::quiet_NaN();
}

void TapeVoicing::clear() noexcept
{
    variantSwitch = false;
    fadeShape = 0.0f;
    fadeGain = 0.0f;
    activeVariant = 0;
    variantFade = 0.0f;
    latched = {};
    for (auto& s : sections)
        s = {};
    biasLowPass = {};
    wearLowPass = {};
}

void TapeVoicing::beginBlock(const ControlValues& controls) noexcept
{
    selectedVariant = TapeVariants::selectedVariant(controls.tapeMachine, controls.tapeVariant);
    if (selectedVariant != designedRow)
    {
        selected = TapeVariants::designVariant(TapeVariants::rows[selectedVariant], piOverFs, frequencyLimit);
        designedRow = selectedVariant;
    }
}

MatchedDesign::OnePoleCoefficients TapeVoicing::lowPassFor(float cornerHz) const noexcept
{
    auto c = MatchedDesign::onePole(cornerHz, match.matchHz, match.cosMatch, match.twoPiOverFs);
    c.zero = MatchedDesign::limitedZero(c.zero);
    return c;
}

void TapeVoicing::prepareSample(float tapeWear, float tapeBias) noexcept
{
    const float wear = 22000.0f - 17000.0f * tapeWear;
    if (!(wear == wearCorner))
    {
        wearCorner = wear;
        wearCoefficients = lowPassFor(wear);
    }

    const int previousActive = activeVariant;
    const float previousFade = variantFade;
    const int row = selectedVariant;
    variantSwitch = previousActive == 0 || (previousActive - 1 != row && previousFade <= 0.0f);
    if (variantSwitch)
    {
        activeVariant = row + 1;
        latched = selected;
        for (auto& s : sections)
            s = {};
    }
    if (previousActive == 0)
        variantFade = 1.0f;
    else if (variantSwitch)
        variantFade = -0.25f;
    else if (previousActive - 1 == row)
    {
        const float up = previousFade + fadeUpStep;
        variantFade = up < 1.0f ? up : 1.0f;
    }
    else
    {
        const float down = previousFade - fadeDownStep;
        variantFade = down > 0.0f ? down : 0.0f;
    }
    const float upper = variantFade < 1.0f ? variantFade : 1.0f;
    const float e = upper > 0.0f ? upper : 0.0f;
    fadeShape = e;
    fadeGain = e * e * (3.0f - 2.0f * e);

    const float belowHalf = 0.5f - tapeBias;
    const float bias = 22000.0f - 30000.0f * (belowHalf > 0.0f ? belowHalf : 0.0f);
    if (!(bias == biasCorner))
    {
        biasCorner = bias;
        biasCoefficients = lowPassFor(bias);
    }
}

float TapeVoicing::process(float hysteresisOut) noexcept
{
    const float e = fadeShape;
    const float biased = biasLowPass.process(hysteresisOut, biasCoefficients);
    float u = e * e * biased * (3.0f - 2.0f * e) * latched.variantLevel;
    for (int i = 0; i < equaliserSections; ++i)
        if (latched.sections[i].active)
            u = sections[i].process(u, latched.sections[i]);
    return wearLowPass.process(u * fadeGain, wearCoefficients);
}
