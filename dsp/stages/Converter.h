#pragma once

#include <cmath>
#include <limits>

#include "../ControlValues.h"
#include "../Ring.h"
#include "../SampleContext.h"
#include "converter/BandLimitedHold.h"
#include "converter/ConverterFilters.h"
#include "converter/ConverterRates.h"
#include "converter/InputStage.h"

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

// 10^(dB / 20), remembered for the last value: a gain control that has
// settled gives the same smoothed value on every sample.
struct DecibelGain
{
    float lastDecibels = std::numeric_limits<float>::quiet_NaN(); // equals no value
    float lastGain = 1.0f;

    float operator()(float decibels) noexcept
    {
        if (!(decibels == lastDecibels))
        {
            lastDecibels = decibels;
            lastGain = std::pow(10.0f, decibels * 0.05f);
        }
        return lastGain;
    }
};

// Sampler converter: input gain and drive, anti-alias filtering, sampling at
// the device rate with quantisation and band-limited hold, reconstruction,
// the Amiga filters and the output gain. Every device path delays the signal
// by 31 samples besides its filters' own delay.
struct Converter
{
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
