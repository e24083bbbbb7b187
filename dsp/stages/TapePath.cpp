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

    // Control side of all three stages first: the variant switch hands its
    // speedFactor to the saturation in the same sample, and on the first
    // sample after a clear there is no other (0 would divide by zero).
    voicing.prepareSample(smoothed.tapeWear, tapeBias);
    saturation.prepareSample(smoothed.tapeDrive, tapeBias, voicing.speedFactor(), clock.pastFirstSample);
    wowHissMix.prepareSample(smoothed.tapeWear, smoothed.wowFlutter, voicing.wowDepthTarget(), clock.pastFirstSample);

    hysteresisOut = saturation.process(tapeInputRing, clock.ringIndex, clock.samplesSinceClear);
    wearOut = voicing.process(hysteresisOut);
    wowRing.write(clock.ringIndex, wearOut);
    return wowHissMix.process(wowRing, tapeInputRing, clock.ringIndex, smoothed.tapeMix);
}
