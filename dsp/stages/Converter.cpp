#include "Converter.h"

void Converter::setRate(float sampleRate) noexcept { fs = sampleRate; }

void Converter::clear() noexcept {}

void Converter::beginBlock(const ControlValues&) noexcept {}

float Converter::step(float inputSum, const SampleContext&) noexcept { return inputSum; }
