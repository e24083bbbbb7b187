#pragma once

#include "../CircularStore.h"
#include "../ControlValues.h"
#include "../SampleContext.h"

// Tape stop: stores tapeMixOut in tapeStopBuffer, plays it back along the
// stop curve and blends it with the live signal into chainOut.
struct TapeStop
{
    void setRate(float fs) noexcept; // also zero-fills the store
    void clear() noexcept;           // running state only; the store is kept
    void beginBlock(const ControlValues& controls) noexcept;
    float step(float tapeMixOut, const SampleContext& context) noexcept;

    float fs = 1.0f;
    int storeLength = 0; // trunc(10 fs): modulus of tapeStopBuffer

    CircularStore<1920000> tapeStopBuffer; // 10 s at 192 kHz
};
