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
    float step(const TapeInputRing& tapeInputRing, const SampleContext& context) noexcept;

    float fs = 1.0f;

    TapeSaturation saturation;
    TapeVoicing voicing;
    WowHissMix wowHissMix;
    WowRing wowRing;

    // Stage outputs kept for inspection: hysteresisOut of this sample,
    // wearOut of the previous one (see step).
    float hysteresisOut = 0.0f;
    float wearOut = 0.0f;

private:
    bool voicingDue = false; // hysteresisOut still waits for the voicing
    std::uint32_t dueRingIndex = 0;
};
