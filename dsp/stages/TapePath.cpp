/*
 * Rate changes and clears reach the saturation, voicing and wow/hiss/mix stages together, and each
 * block start hands controls to the voicing and marks it unsteady until beginPass looks again.
 */
#include "TapePath.h"

void TapePath::setRate(float sampleRate) noexcept
{
    fs = sampleRate;
    saturation.setRate(fs);
    voicing.setRate(fs);
    wowHissMix.setRate(fs);
    voicingSteady = false;
}

void TapePath::clear() noexcept
{
    saturation.clear();
    voicing.clear();
    wowHissMix.clear();
    wowRing.clear();
    hysteresisOut = 0.0f;
    wearOut = 0.0f;
    // No hysteresisOut waits for the late voicing after a clear, so the next step skips
    // processLate.
    voicingDue = false;
    voicingSteady = false;
    dueRingIndex = 0;
}

void TapePath::beginBlock(const ControlValues& controls) noexcept
{
    voicing.beginBlock(controls);
    voicingSteady = false; // until the next pass looks again
}
