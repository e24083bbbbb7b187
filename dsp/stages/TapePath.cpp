#include "TapePath.h"

void TapePath::setRate(float sampleRate) noexcept
{
    fs = sampleRate;
    saturation.setRate(fs);
    voicing.setRate(fs);
    wowHissMix.setRate(fs);
}

void TapePath::clear() noexcept
{
    saturation.clear();
    voicing.clear();
    wowHissMix.clear();
    wowRing.clear();
    hysteresisOut = 0.0f;
    wearOut = 0.0f;
    voicingDue = false;
    dueRingIndex = 0;
}

void TapePath::beginBlock(const ControlValues& controls) noexcept
{
    voicing.beginBlock(controls);
}

float TapePath::step(const TapeInputRing& tapeInputRing, const SampleContext& context) noexcept
{
    const SmoothedControls& smoothed = context.smoothed;
    const SampleClock& clock = context.clock;
    const float tapeBias = 1.0f - smoothed.oneMinusTapeBias;

    // The hysteresis solver is one long chain of dependent operations; the
    // voicing and the wow stage, which do not wait for it, run between its
    // predictors and correctors, in its shadow. The saturation takes the
    // speedFactor the voicing's switch of this sample will leave (on the
    // first sample after a clear there is no other: 0 would divide by zero).
    saturation.prepareSample(smoothed.tapeDrive, tapeBias, voicing.upcomingSpeedFactor(), clock.pastFirstSample);
    saturation.predictHalfSample(tapeInputRing, clock.ringIndex);

    // The voicing runs one sample late, before its control side moves on:
    // the wow stage reads wowRing at least two and at most maxWowDelay + 1
    // samples back (16383 at 192 kHz, the highest working rate), so the
    // entry is in place before anything reads it.
    if (voicingDue)
    {
        wearOut = voicing.process(hysteresisOut);
        wowRing.write(dueRingIndex, wearOut);
    }
    saturation.correctHalfSample();

    voicing.prepareSample(smoothed.tapeWear, tapeBias);
    wowHissMix.prepareSample(smoothed.tapeWear, smoothed.wowFlutter, voicing.wowDepthTarget(), clock.pastFirstSample);
    saturation.predictWholeSample();

    const float tapeMixOut = wowHissMix.process(wowRing, tapeInputRing, clock.ringIndex, smoothed.tapeMix);
    hysteresisOut = saturation.correctWholeSample(clock.ringIndex, clock.samplesSinceClear);
    voicingDue = true;
    dueRingIndex = clock.ringIndex;
    return tapeMixOut;
}
