#pragma once

#include "../ControlValues.h"
#include "../SampleContext.h"

// Sampler converter: input gain and drive, anti-alias filtering, sampling at
// the device rate with quantisation and band-limited hold, reconstruction,
// the Amiga filters and the output gain.
struct Converter
{
    void setRate(float fs) noexcept;
    void clear() noexcept;
    void beginBlock(const ControlValues& controls) noexcept;
    float step(float inputSum, const SampleContext& context) noexcept;

    float fs = 1.0f;
};
