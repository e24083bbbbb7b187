#pragma once

#include "../CircularStore.h"
#include "../ControlValues.h"
#include "../SampleContext.h"

// Granular stretch over the recent past (stretchBuffer) followed by the
// two-tap repitch (repitchBuffer). Takes converterOut, gives repitchOut.
struct StretchRepitch
{
    void setRate(float fs) noexcept; // also zero-fills the two stores
    void clear() noexcept;           // running state only; the stores are kept
    void beginBlock(const ControlValues& controls) noexcept;
    float step(float converterOut, const SampleContext& context) noexcept;

    float fs = 1.0f;
    int storeLength = 0;        // trunc(10 fs): modulus of stretchBuffer
    int repitchStoreLength = 0; // trunc(2 fs): modulus of repitchBuffer

    CircularStore<1920000> stretchBuffer; // 10 s at 192 kHz
    CircularStore<384000> repitchBuffer;  // 2 s at 192 kHz
};
