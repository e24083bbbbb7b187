#pragma once

#include <faust/dsp/dsp.h>
#include <faust/gui/UI.h>
#include <faust/gui/meta.h>

#include "ControlValues.h"
#include "CoreTables.h"
#include "InstructionSet.h"
#include "SampleClock.h"
#include "blocks/ControlSmoother.h"
#include "blocks/Ring.h"
#include "stages/Converter.h"
#include "stages/StretchRepitch.h"
#include "stages/TapePath.h"
#include "stages/TapeStop.h"

// The effect's signal processor, in the shape of a Faust-generated class:
// every control slot, constant and piece of signal state lives inline in the
// object (about 17 MB, so always allocate it on the heap), and compute()
// allocates nothing.
class MVTDSP : public dsp
{
public:
    // Written out so that value-initialisation (make_unique) does not zero
    // the whole object first: init() zeroes only what the rate uses.
    MVTDSP() noexcept {}
    int getNumInputs() override { return 2; }
    int getNumOutputs() override { return 2; }

    void buildUserInterface(UI* ui_interface) override;
    int getSampleRate() override { return fSampleRate; }

    static void classInit(int sample_rate);
    void init(int sample_rate) override;
    void instanceInit(int sample_rate) override;
    void instanceConstants(int sample_rate) override;
    void instanceResetUserInterface() override;
    void instanceClear() override;

    MVTDSP* clone() override { return new MVTDSP(*this); }
    void metadata(Meta* m) override;

    void compute(int count, FAUSTFLOAT** inputs, FAUSTFLOAT** outputs) override;
    using dsp::compute;

    // The signal chain itself, one sample at a time through each stage's
    // plain step: compute() gives its output bit for bit, with the stages
    // scheduled for speed.
    void computeSampleBySample(int count, FAUSTFLOAT** inputs, FAUSTFLOAT** outputs) noexcept;

    // Working rate: the given rate limited to 1 .. 192000 Hz.
    float workingRate() const noexcept { return fs; }
    static float workingRateFor(int sample_rate) noexcept;

    // The dry path's delay, which the processor reports as its latency: the
    // converter's hold, then the tape's dry ring read behind the saturation's
    // half-band filters and the wow delay's centre. That is fixedLatency
    // samples plus latencySeconds at the working rate, rounded.
    static int latencyFor(int sample_rate) noexcept;
    static constexpr int fixedLatency = Converter::pathDelay + HalfBand::delay;
    static constexpr float latencySeconds = WowFlutter::centreSeconds;

    // Control slots, in declaration order. Written by the host side before each
    // compute(); compute() only reads them.
    ControlValues zones;

    int fSampleRate = 0;
    float fs = 1.0f;
    InstructionSet instructionSet = InstructionSet::baseline; // chosenInstructionSet(), taken at init

    ControlSmoothing smoothing;
    SampleClock clock;

    // Samples per stage-by-stage pass, and what a pass hands between stages.
    static constexpr int passLength = maxPassLength;
    struct PassScratch
    {
        SmoothedControls smoothed[passLength];
        SampleClock clocks[passLength];
        float signal[passLength];
        bool smoothedHeld = false; // every entry of smoothed is the same settled controls
        bool atRest = false;       // the pass's controls are all `settled`
        SmoothedControls settled {};
    };
    // The pass running and the one prepared ahead, whose converter input side
    // is prepared while the running one's tape loop goes on.
    static constexpr int passesInFlight = 2;
    static_assert(passesInFlight - 1 <= Converter::passesPrepared,
                  "the converter holds the prepared input side of every pass ahead");
    PassScratch passes[passesInFlight];

    Converter converter;
    StretchRepitch stretchRepitch;
    TapeInputRing tapeInputRing;
    TapePath tapePath;
    TapeStop tapeStop;

private:
    struct TapeLoop;
    void preparePass(PassScratch& p, int n, const FAUSTFLOAT* in0, const FAUSTFLOAT* in1,
                     const ControlValues& controls) noexcept;
    template <InstructionSet set>
    void runPass(PassScratch& p, int n, PassScratch& ahead, int aheadLength, FAUSTFLOAT* out0,
                 FAUSTFLOAT* out1) noexcept;
};
