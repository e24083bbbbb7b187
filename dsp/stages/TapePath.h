#pragma once

#include <cstdint>

#include "../ControlValues.h"
#include "../SampleContext.h"
#include "tape/TapeRings.h"
#include "tape/TapeSaturation.h"
#include "tape/TapeVoicing.h"
#include "tape/WowHissMix.h"

// Tape saturation, machine voicing, wow and flutter, hiss and the tape mix.
// Reads repitchOut from the tape input ring (written by the frame for the
// current sample) and gives tapeMixOut.
struct TapePath
{
    void setRate(float fs) noexcept;
    void clear() noexcept;
    void beginBlock(const ControlValues& controls) noexcept;
    template <InstructionSet set = InstructionSet::baseline>
    float step(const TapeInputRing& tapeInputRing, const SampleContext& context) noexcept
    {
        struct Output
        {
            float tapeMixOut = 0.0f;
            void beforeWholeSample() noexcept {}
            void takeTapeMixOut(float out) noexcept { tapeMixOut = out; }
        } output;
        stepAlongside<set>(tapeInputRing, context, output);
        return output.tapeMixOut;
    }

    // Before a pass whose smoothed controls are all `settled` (nullptr when
    // they move): a steady voicing skips its control side for the pass.
    void beginPass(const SmoothedControls* settled) noexcept
    {
        voicingSteady = settled && voicing.steadyAt(settled->tapeWear, 1.0f - settled->oneMinusTapeBias);
        if (voicingSteady)
            voicing.variantSwitch = false;
    }

    // The same, with other work put in the hysteresis solver's shadow: it is
    // one long chain of dependent operations, and the processor runs work
    // that does not wait for it alongside, if it sits close by in the
    // instruction stream. shadow.beforeWholeSample() and then
    // shadow.takeTapeMixOut(tapeMixOut), with this stage's output, run
    // between the solver's parts; they must not touch this stage, nor write
    // the rings' entries it reads for this sample.
    template <InstructionSet set, typename Shadow>
    void stepAlongside(const TapeInputRing& tapeInputRing, const SampleContext& context, Shadow& shadow) noexcept
    {
        const SmoothedControls& smoothed = context.smoothed;
        const SampleClock& clock = context.clock;
        const float tapeBias = 1.0f - smoothed.oneMinusTapeBias;

        // The voicing and the wow stage do not wait for the solver either,
        // and run between its predictors and correctors. The saturation
        // takes the speedFactor the voicing's switch of this sample will
        // leave (on the first sample after a clear there is no other: 0
        // would divide by zero).
        saturation.prepareSample(smoothed.tapeDrive, tapeBias, voicing.upcomingSpeedFactor(), clock.pastFirstSample);
        saturation.predictHalfSample<set>(tapeInputRing, clock.ringIndex);

        // The voicing runs voicingLateness samples late, before its control
        // side moves on: the wow stage reads wowRing at least
        // WowFlutter::shortestDelay and at most maxWowDelay + 1 samples back
        // (16383 at 192 kHz, the highest working rate), so the entry is in
        // place before anything reads it. Its equaliser may run a few
        // samples later still, while the wow delay reads far enough back
        // (see TapeVoicing::keepAhead).
        const auto writeWear = [this](std::uint32_t ringIndex, float out) {
            wearOut = out;
            wowRing.write(ringIndex, out);
        };
        if (voicingDue)
            voicing.processLate(hysteresisOut, dueRingIndex, writeWear);
        saturation.correctHalfSample<set>();

        if (!voicingSteady)
            voicing.prepareSample(smoothed.tapeWear, tapeBias);
        wowHissMix.prepareSample<set>(smoothed.tapeWear, smoothed.wowFlutter, voicing.wowDepthTarget(),
                                      clock.pastFirstSample);
        voicing.keepAhead(wowHissMix.wow.wowDelay, writeWear);
        shadow.beforeWholeSample();
        saturation.predictWholeSample<set>();

        const float tapeMixOut = wowHissMix.process<set>(wowRing, tapeInputRing, clock.ringIndex, smoothed.tapeMix);
        shadow.takeTapeMixOut(tapeMixOut);
        hysteresisOut = saturation.correctWholeSample<set>(clock.ringIndex, clock.samplesSinceClear);
        voicingDue = true;
        dueRingIndex = clock.ringIndex;
    }

    // A sample's wearOut is written while the next sample runs, before the
    // wow stage reads.
    static constexpr int voicingLateness = 1;
    static_assert(WowFlutter::shortestDelay > voicingLateness,
                  "the wow stage reads only entries the late voicing has written");

    float fs = 1.0f;

    TapeSaturation saturation;
    TapeVoicing voicing;
    WowHissMix wowHissMix;
    WowRing wowRing;

    // Stage outputs kept for inspection: hysteresisOut of this sample,
    // the last wearOut written (one or more samples back).
    float hysteresisOut = 0.0f;
    float wearOut = 0.0f;
    bool voicingSteady = false; // as beginPass found it

private:
    bool voicingDue = false; // hysteresisOut still waits for the voicing
    std::uint32_t dueRingIndex = 0;
};
