/*
 * Builds at compile time, for each variant table row, an equaliser function that runs only that
 * row's active sections with fixed mixes, and the row's active count; moveFade installs both at a
 * switch. beginBlock redesigns the selected row only when the selection changes, and setRate
 * forces every design to be redone.
 */
#include "TapeVoicing.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "../../Angles.h"
#include "VariantSelection.h"

namespace
{
using Coefficients = EqualiserSection::Coefficients;

// Bit position of active chooses at compile time between running the section and passing u
// through.
template <unsigned active, std::size_t position>
float runSection(EqualiserSection* states, const Coefficients* sections, float u) noexcept
{
    if constexpr ((active >> position & 1u) != 0)
    {
        constexpr auto mix = TapeVariants::mixOf(TapeVariants::equaliserKinds[position]);
        return states[position].processAs<mix>(u, sections[position]);
    }
    else
        return u;
}

template <unsigned active, std::size_t... position>
float runSections(EqualiserSection* states, const Coefficients* sections, float u,
                  std::index_sequence<position...>) noexcept
{
    ((u = runSection<active, position>(states, sections, u)), ...);
    return u;
}

template <unsigned active>
float runEqualiser(EqualiserSection* states, const Coefficients* sections, float u) noexcept
{
    return runSections<active>(states, sections, u, std::make_index_sequence<equaliserSections> {});
}

// One run per table row, instantiated once for each pattern of active bands.
template <std::size_t... row>
constexpr std::array<TapeVoicing::EqualiserRun, sizeof...(row)> runsFor(std::index_sequence<row...>)
{
    // A row with positions 0, 2 and 6 active gets mask 69 and a run of just those three sections;
    // rows with the same mask share one instantiation.
    return { { &runEqualiser<TapeVariants::activeSections(TapeVariants::rows[row])>... } };
}

constexpr auto equaliserRuns = runsFor(std::make_index_sequence<TapeVariants::rowCount> {});

constexpr int activeCount(const VariantRow& row)
{
    int count = 0;
    for (int i = 0; i < equaliserSections; ++i)
        count += TapeVariants::equaliserBand(row, i).active ? 1 : 0;
    return count;
}

template <std::size_t... row>
constexpr std::array<int, sizeof...(row)> countsFor(std::index_sequence<row...>)
{
    return { { activeCount(TapeVariants::rows[row])... } };
}

constexpr auto activeCounts = countsFor(std::make_index_sequence<TapeVariants::rowCount> {});
} // namespace

void TapeVoicing::setRate(float fs) noexcept
{
    // At 48 kHz a full fade-in takes 960 samples and a full fade-out 240.
    fadeUpStep = 50.0f / fs;
    fadeDownStep = 200.0f / fs;
    match = MatchTerms::forRate(fs);
    piOverFs = Angles::pi / fs;
    frequencyLimit = Angles::ceilingFraction * fs;

    // Row -1 makes beginBlock redesign with the new piOverFs; NaN corners equal no corner, so
    // prepareSample redesigns both.
    designedRow = -1;
    wearCorner = std::numeric_limits<float>::quiet_NaN();
    biasCorner = std::numeric_limits<float>::quiet_NaN();
}

void TapeVoicing::clear() noexcept
{
    // activeVariant 0 makes the next prepareSample switch, and the fade then starts fully in.
    variantSwitch = false;
    fadeShape = 0.0f;
    fadeSquare = 0.0f;
    fadeRise = 3.0f;
    fadeGain = 0.0f;
    activeVariant = 0;
    variantFade = 0.0f;
    latched = {};
    equaliser = &passThrough;
    activeSections = 0;
    for (auto& s : sections)
        s = {};
    biasLowPass = {};
    wearLowPass = {};
    pipelined = false;
    pushed = 0;
    emitted = 0;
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

void TapeVoicing::designWear(float wear) noexcept
{
    wearCorner = wear;
    wearCoefficients = lowPassFor(wear);
}

void TapeVoicing::designBias(float bias) noexcept
{
    biasCorner = bias;
    biasCoefficients = lowPassFor(bias);
}

void TapeVoicing::moveFade() noexcept
{
    // These are taken before the switch overwrites them.
    const int previousActive = activeVariant;
    const float previousFade = variantFade;
    const int row = selectedVariant;
    variantSwitch = switchesNext();
    if (variantSwitch)
    {
        activeVariant = row + 1;
        latched = selected;
        equaliser = equaliserRuns[std::size_t(row)];
        activeSections = activeCounts[std::size_t(row)];
        // The new row's section states are reset before its equaliser runs.
        for (auto& s : sections)
            s = {};
    }
    // The first activation goes straight in at 1. A later switch starts at -0.25, so the gain
    // stays 0 for 0.25 / (50 / fs) = fs / 200 samples, which is 5 ms at any rate, before it rises.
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
        // This fades out from another row; at 0 switchesNext turns true and the next call
        // switches.
        const float down = previousFade - fadeDownStep;
        variantFade = down > 0.0f ? down : 0.0f;
    }
    const float upper = variantFade < 1.0f ? variantFade : 1.0f;
    const float e = upper > 0.0f ? upper : 0.0f;
    fadeShape = e;
    fadeSquare = e * e;
    fadeRise = 3.0f - 2.0f * e;
    // Smoothstep of e: e 0.25 gives 0.15625 and e 0.5 gives 0.5.
    fadeGain = fadeSquare * fadeRise;
}

float TapeVoicing::process(float hysteresisOut) noexcept
{
    float u = levelled(hysteresisOut);
    u = equaliser(sections, latched.sections, u);
    // fadeGain applies both inside levelled, ahead of the equaliser, and here after it.
    return wearLowPass.process(u * fadeGain, wearCoefficients);
}
