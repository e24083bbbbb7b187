#include "StretchRepitch.h"

void StretchRepitch::setRate(float sampleRate) noexcept
{
    fs = sampleRate;
    storeLength = int(10.0f * fs);
    repitchStoreLength = int(2.0f * fs);
    repitchBuffer.zero();
    stretchBuffer.zero();
}

void StretchRepitch::clear() noexcept {}

void StretchRepitch::beginBlock(const ControlValues&) noexcept {}

float StretchRepitch::step(float converterOut, const SampleContext&) noexcept { return converterOut; }
