#pragma once

#include <cstdint>

#include "../../ControlValues.h"
#include "../../blocks/MatchTerms.h"
#include "../../blocks/MatchedOnePole.h"
#include "EqualiserSection.h"
#include "EqualiserWavefront.h"
#include "VariantDesign.h"

// Tape machine voicing: bias low-pass, the selected variant's level and
// equaliser inside a cross-fade, and the wear low-pass, giving wearOut.
// A change of variant fades out, switches at one sample and fades back in;
// the switch also hands the variant's speedFactor and wow depth target on.
struct TapeVoicing
{
    void setRate(float fs) noexcept;
    void clear() noexcept;
    void beginBlock(const ControlValues& controls) noexcept;

    // Control side: wear corner, the variant switch, bias corner. tapeWear
    // and tapeBias are the smoothed controls. Most samples change nothing:
    // the corners stay and the fade is fully in on the selected row, where
    // its shape and gain were already computed from 1.
    void prepareSample(float tapeWear, float tapeBias) noexcept
    {
        const float wear = wearCornerFor(tapeWear);
        if (!(wear == wearCorner))
            designWear(wear);

        if (activeVariant - 1 == selectedVariant && variantFade == 1.0f)
            variantSwitch = false;
        else
            moveFade();

        const float bias = biasCornerFor(tapeBias);
        if (!(bias == biasCorner))
            designBias(bias);
    }

    // Whether prepareSample, given these values on every sample of a pass,
    // would do nothing but clear variantSwitch: both corners designed and
    // the fade fully in on the selected row.
    bool steadyAt(float tapeWear, float tapeBias) const noexcept
    {
        return wearCornerFor(tapeWear) == wearCorner && activeVariant - 1 == selectedVariant && variantFade == 1.0f
               && biasCornerFor(tapeBias) == biasCorner;
    }

    // The corners in Hz: wear closes the wear low-pass from 22 kHz to 5 kHz;
    // bias below a half closes the bias low-pass, to 7 kHz at 0.
    static float wearCornerFor(float tapeWear) noexcept { return 22000.0f - 17000.0f * tapeWear; }
    static float biasCornerFor(float tapeBias) noexcept
    {
        const float belowHalf = 0.5f - tapeBias;
        return 22000.0f - 30000.0f * (belowHalf > 0.0f ? belowHalf : 0.0f);
    }

    // Signal side.
    float process(float hysteresisOut) noexcept;

    // The signal side with the equaliser pipelined (see EqualiserWavefront)
    // while the reader of wearOut allows: a sample's wearOut may come some
    // calls later, handed to write(ringIndex, wearOut) in the order of the
    // samples. Every output keeps its bits and its control values.
    template <typename Write>
    void processLate(float hysteresisOut, std::uint32_t ringIndex, Write&& write) noexcept
    {
        if (!pipelined)
        {
            write(ringIndex, process(hysteresisOut));
            return;
        }
        pending[pushed++ % EqualiserWavefront::lanes] = { fadeGain, wearCoefficients, ringIndex };
        float out = 0.0f;
        if (wavefront.step(levelled(hysteresisOut), true, out))
            emit(out, write);
    }

    // With the reader `samplesBack` behind the newest sample (at least the
    // pipeline's depth while it runs), pipelines the equaliser when it has
    // room to, and drains it when it has not, or when this sample's switch
    // has reset the sections: what is in flight finishes with the lanes'
    // own states and coefficients.
    template <typename Write>
    void keepAhead(float samplesBack, Write&& write) noexcept
    {
        if (pipelined)
        {
            if (variantSwitch || !(samplesBack >= float(wavefront.depth())))
                drain(write, !variantSwitch);
        }
        else if (EqualiserWavefront::available && activeSections > 0
                 && samplesBack >= float(activeSections + roomToEnter))
        {
            wavefront.load(sections, latched.sections, equaliserSections);
            pipelined = true;
        }
    }

    // Taken at the last switch.
    float speedFactor() const noexcept { return latched.speedFactor; }
    float wowDepthTarget() const noexcept { return latched.wowDepthTarget; }

    // Whether the next prepareSample switches, and the speedFactor it will
    // leave: the saturation can take it before the voicing's own turn.
    bool switchesNext() const noexcept
    {
        return activeVariant == 0 || (activeVariant - 1 != selectedVariant && variantFade <= 0.0f);
    }
    float upcomingSpeedFactor() const noexcept { return switchesNext() ? selected.speedFactor : latched.speedFactor; }

    // Constants.
    float fadeUpStep = 0.0f;   // 50 / fs: 20 ms from 0 to 1
    float fadeDownStep = 0.0f; // 200 / fs: 5 ms from 1 to 0
    MatchTerms match;
    float piOverFs = 0.0f;
    float frequencyLimit = 0.0f;

    // Block set-up.
    int selectedVariant = 0;
    VariantSettings selected;

    // Per sample.
    bool variantSwitch = false;
    float fadeShape = 0.0f;  // the fade position e bounded to [0, 1]
    float fadeSquare = 0.0f; // e e
    float fadeRise = 3.0f;   // 3 - 2 e
    float fadeGain = 0.0f;   // e e (3 - 2 e)
    MatchedDesign::OnePoleCoefficients wearCoefficients { 0.0f, 0.0f };
    MatchedDesign::OnePoleCoefficients biasCoefficients { 0.0f, 0.0f };

    // The latched row's equaliser: its active sections in order with their
    // mixes fixed, chosen at the switch, so a sample takes no branch per
    // section.
    using EqualiserRun = float (*)(EqualiserSection* states, const EqualiserSection::Coefficients* sections,
                                   float u) noexcept;
    static float passThrough(EqualiserSection*, const EqualiserSection::Coefficients*, float u) noexcept { return u; }
    EqualiserRun equaliser = &passThrough; // no section is active after a clear
    int activeSections = 0;

    // Running state.
    int activeVariant = 0; // row + 1; 0 before the first sample
    float variantFade = 0.0f;
    VariantSettings latched;
    EqualiserSection sections[equaliserSections];
    MatchedOnePole biasLowPass;
    MatchedOnePole wearLowPass;

private:
    MatchedDesign::OnePoleCoefficients lowPassFor(float cornerHz) const noexcept;
    void designWear(float wear) noexcept;
    void designBias(float bias) noexcept;
    void moveFade() noexcept; // the switch and the fade

    // The bias low-pass and the fade and level ahead of the equaliser.
    float levelled(float hysteresisOut) noexcept
    {
        const float biased = biasLowPass.process(hysteresisOut, biasCoefficients);
        return fadeSquare * biased * fadeRise * latched.variantLevel;
    }

    template <typename Write>
    void drain(Write& write, bool keepStates) noexcept
    {
        float out = 0.0f;
        while (wavefront.inFlight())
            if (wavefront.step(0.0f, false, out))
                emit(out, write);
        if (keepStates)
            wavefront.store(sections);
        pipelined = false;
    }

    // The fade and the wear low-pass after it, with the values of the
    // sample's own turn.
    template <typename Write>
    void emit(float equalised, Write& write) noexcept
    {
        const Pending& p = pending[emitted++ % EqualiserWavefront::lanes];
        write(p.ringIndex, wearLowPass.process(equalised * p.fadeGain, p.wear));
    }

    // A pipeline that would drain again at once is not worth filling.
    static constexpr int roomToEnter = 4;

    struct Pending
    {
        float fadeGain;
        MatchedDesign::OnePoleCoefficients wear;
        std::uint32_t ringIndex;
    };

    EqualiserWavefront wavefront;
    bool pipelined = false;
    Pending pending[EqualiserWavefront::lanes] = {};
    unsigned pushed = 0;
    unsigned emitted = 0;

    // The corners follow smoothed controls that are constant most of the
    // time: keep the last design of each instead of redoing it per sample.
    float wearCorner = 0.0f;
    float biasCorner = 0.0f;
    int designedRow = -1;
};
