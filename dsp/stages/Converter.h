#pragma once

#include "../ControlValues.h"
#include "../ControlsSeen.h"
#include "../InstructionSet.h"
#include "../SampleContext.h"
#include "../blocks/Ring.h"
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
    static constexpr int passesPrepared = 1;

    void setRate(float fs) noexcept;
    void clear() noexcept;
    void beginBlock(const ControlValues& controls) noexcept;
    template <InstructionSet set = InstructionSet::baseline>
    float step(float inputSum, const SampleContext& context) noexcept
    {
        float signal = inputSum;
        process<set>(1, &signal, &context.smoothed, &context.clock);
        return signal;
    }
    // The same for n <= maxPassLength samples: each part of the converter
    // runs over all of them before the next, and `signal` turns from
    // inputSum into converterOut in place.
    template <InstructionSet set = InstructionSet::baseline>
    void process(int n, float* signal, const SmoothedControls* smoothed, const SampleClock* clocks) noexcept;
    // The same in two parts: the input side of each sample i of the pass,
    // then the rest over the pass, with `signal` still holding inputSum.
    // The converter holds the input side of passesPrepared pass at a time:
    // the next pass's may be prepared once processPrepared has run.
    void prepareSample(int i, float inputSum, const SmoothedControls& smoothed, const SampleClock& clock) noexcept
    {
        const float g = inputGain(smoothed.inputGain);
        inputRing.write(clock.ringIndex, inputSum * g);
        pass.curveOut[i] = InputDrive::curve(inputSum, g, block.device.inputDrive);
        pass.driveOut[i] = inputSum * g * 0.5f;
    }
    template <InstructionSet set = InstructionSet::baseline>
    void processPrepared(int n, float* signal, const SmoothedControls* smoothed, const SampleClock* clocks) noexcept;

    ConverterRates rates;
    ConverterBlock block;
    ControlsSeen designedFor;

    DecibelGain inputGain;
    DecibelGain outputGain;
    // inputSum x the input gain, read 31 samples back after a whole pass
    // has been written.
    Ring<128> inputRing;
    InputDrive inputDrive;
    AntiAliasFilters antiAlias;
    WindowedRing<32> antiAliasRing;
    BandLimitedHold hold;
    ReconstructionFilters reconstruction;
    AmigaOutputFilters amiga;

    // The last sample's signals, for tests and measurements.
    ConverterSignals signals;

private:
    template <InstructionSet set>
    void processPreparedAs(int n, float* signal, const SmoothedControls* smoothed, const SampleClock* clocks) noexcept;

    // One pass's intermediate signals.
    struct Pass
    {
        float curveOut[maxPassLength]; // the drive's curve, before its DC blocker
        float driveOut[maxPassLength];
        float antiAliasOut[maxPassLength];
        float holdOut[maxPassLength];
        float reconOut[maxPassLength];
        float amigaOut[maxPassLength];
    };
    Pass pass;
};

MVT_DECLARE_FOR_EACH_SET(void, Converter::processPrepared,
                         (int n, float* signal, const SmoothedControls* smoothed, const SampleClock* clocks))
