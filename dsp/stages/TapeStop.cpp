#include "TapeStop.h"

void TapeStop::setRate(float sampleRate) noexcept
{
    fs = sampleRate;
    storeLength = int(10.0f * fs);
    tapeStopBuffer.zero();
}

void TapeStop::clear() noexcept {}

void TapeStop::beginBlock(const ControlValues&) noexcept {}

float TapeStop::step(float tapeMixOut, const SampleContext&) noexcept { return tapeMixOut; }
