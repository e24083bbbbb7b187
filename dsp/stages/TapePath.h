#pragma once

#include "../ControlValues.h"
#include "../Ring.h"
#include "../SampleContext.h"

using TapeInputRing = Ring<8192>;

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
};
