#include "TapePath.h"

void TapePath::setRate(float sampleRate) noexcept { fs = sampleRate; }

void TapePath::clear() noexcept {}

void TapePath::beginBlock(const ControlValues&) noexcept {}

float TapePath::step(const TapeInputRing& tapeInputRing, const SampleContext& context) noexcept
{
    return tapeInputRing.read(context.clock.ringIndex, 0);
}
