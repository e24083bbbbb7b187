#pragma once

#include "../ControlValues.h"
#include "../Ring.h"
#include "../SampleContext.h"
#include "converter/BandLimitedHold.h"
#include "converter/ConverterFilters.h"
#include "converter/ConverterRates.h"
#include "converter/DecibelGain.h"
#include "converter/InputDrive.h"

// The signals of one converter sample, in signal-flow order.
struct ConverterSignals
{
    float driveOut = 0.0f;
    float antiAliasOut = 0.0f;
    float holdOut = 0.0f;
    float reconOut = 0.0f;
    float amigaOut = 0.0f;
    float converterOut = 0.0f;
};

// Sampler converter: input gain and drive, anti-alias filtering, sampling at
// the device rate with quantisation and band-limited hold, reconstruction,
// the Amiga filters and the output gain. Every device path delays the signal
// by 31 samples besides its filters' own delay.
struct Converter
{
    // Clean reads its input ring as far back as the hold delays the others.
    static constexpr int pathDelay = BandLimitedHold::delay;

    void setRate(float fs) noexcept;
    void clear() noexcept;
    void beginBlock(const ControlValues& controls) noexcept;
    float step(float inputSum, const SampleContext& context) noexcept;

    ConverterRates rates;
    ConverterBlock block;

    DecibelGain inputGain;
    DecibelGain outputGain;
    Ring<32> inputRing; // inputSum x the input gain
    InputDrive inputDrive;
    AntiAliasFilters antiAlias;
    WindowedRing<32> antiAliasRing;
    BandLimitedHold hold;
    ReconstructionFilters reconstruction;
    AmigaOutputFilters amiga;

    // The last sample's signals, for tests and measurements.
    ConverterSignals signals;
};
