#include "MVTDSP.h"

#include <climits>
#include <cstring>
#include <utility>

#include "OutputStage.h"

void MVTDSP::classInit(int)
{
    CoreTables::fillOnce();
}

void MVTDSP::init(int sample_rate)
{
    classInit(sample_rate);
    instanceInit(sample_rate);
}

void MVTDSP::instanceInit(int sample_rate)
{
    instanceConstants(sample_rate);
    instanceResetUserInterface();
    instanceClear();
}

float MVTDSP::workingRateFor(int sample_rate) noexcept
{
    const float given = float(sample_rate);
    return given > 1.0f ? (given < 192000.0f ? given : 192000.0f) : 1.0f;
}

int MVTDSP::latencyFor(int sample_rate) noexcept
{
    return Converter::pathDelay + WowHissMix::dryDelayFor(workingRateFor(sample_rate));
}

void MVTDSP::instanceConstants(int sample_rate)
{
    fSampleRate = sample_rate;
    fs = workingRateFor(sample_rate);
    instructionSet = chosenInstructionSet();

    tapeStop.setRate(fs);
    stretchRepitch.setRate(fs);
    converter.setRate(fs);
    tapePath.setRate(fs);
}

void MVTDSP::instanceResetUserInterface()
{
    zones = ControlValues {};
}

void MVTDSP::instanceClear()
{
    smoothing = ControlSmoothing {};
    clock = SampleClock {};
    converter.clear();
    stretchRepitch.clear();
    tapeInputRing.clear();
    tapePath.clear();
    tapeStop.clear();
}

void MVTDSP::computeSampleBySample(int count, FAUSTFLOAT** inputs, FAUSTFLOAT** outputs) noexcept
{
    const ControlValues controls = zones;
    converter.beginBlock(controls);
    stretchRepitch.beginBlock(controls);
    tapePath.beginBlock(controls);
    tapeStop.beginBlock(controls);

    for (int i = 0; i < count; ++i)
    {
        const SampleClock sampleClock = clock;
        clock.advance();
        const SmoothedControls smoothed = smoothing.step(controls, sampleClock.pastFirstSample);
        const SampleContext context { smoothed, sampleClock };

        const float inputSum = inputs[0][i] + inputs[1][i];
        const float converterOut = converter.step(inputSum, context);
        const float repitchOut = stretchRepitch.step(converterOut, context);
        tapeInputRing.write(sampleClock.ringIndex, repitchOut);
        const float tapeMixOut = tapePath.step(tapeInputRing, context);
        const float chainOut = tapeStop.step(tapeMixOut, context);
        const float out = outputStage(chainOut, smoothed.volume, smoothed.mute);
        outputs[0][i] = out;
        outputs[1][i] = out;
    }
}

void MVTDSP::compute(int count, FAUSTFLOAT** inputs, FAUSTFLOAT** outputs)
{
    if (count <= 0)
        return;

    // Each zone is read once per call: the controls are constant for the block.
    const ControlValues controls = zones;

    converter.beginBlock(controls);
    stretchRepitch.beginBlock(controls);
    tapePath.beginBlock(controls);
    tapeStop.beginBlock(controls);

    // The converter's input side (the drive's curve, a library call per
    // sample) runs a pass ahead, in the tape path's shadow; only a block's
    // first pass prepares its own. A pass's inputs are read before the pass
    // before it writes its outputs, at lower positions: in-place buffers are
    // safe.
    PassScratch* current = &passes[0];
    PassScratch* ahead = &passes[1];
    int n = count < passLength ? count : passLength;
    preparePass(*current, n, inputs[0], inputs[1], controls);
    for (int i = 0; i < n; ++i)
        converter.prepareSample(i, current->signal[i], current->smoothed[i], current->clocks[i]);
    withInstructionSet(instructionSet, [&](auto set) {
        for (int start = 0; n > 0;)
        {
            const int aheadStart = start + n;
            const int aheadLength = count - aheadStart < passLength ? count - aheadStart : passLength;
            if (aheadLength > 0)
                preparePass(*ahead, aheadLength, inputs[0] + aheadStart, inputs[1] + aheadStart, controls);
            runPass<decltype(set)::value>(*current, n, *ahead, aheadLength, outputs[0] + start, outputs[1] + start);
            std::swap(current, ahead);
            start = aheadStart;
            n = aheadLength;
        }
    });
}

// Each stage's state depends only on its own past and the signal handed to
// it, so a run of samples can go through one stage after the other, in the
// same order per stage as sample by sample. Short loops let the processor
// overlap one sample's filter chains with the next one's. The whole run's
// inputs are read before any output is written: in-place buffers are safe.
void MVTDSP::preparePass(PassScratch& p, int n, const FAUSTFLOAT* in0, const FAUSTFLOAT* in1,
                         const ControlValues& controls) noexcept
{
    SmoothedControls& settled = p.settled;
    const bool atRest = p.atRest = smoothing.atRest(controls, settled);
    if (clock.pastFirstSample != 0 && clock.samplesSinceClear <= INT_MAX - n)
    {
        // Past the first sample and far from saturating, the counters just count.
        const SampleClock first = clock;
        for (int i = 0; i < n; ++i)
            p.clocks[i] = { 1, first.samplesSinceClear + i, first.ringIndex + std::uint32_t(i) };
        clock = { 1, first.samplesSinceClear + n, first.ringIndex + std::uint32_t(n) };
    }
    else
        for (int i = 0; i < n; ++i)
        {
            p.clocks[i] = clock;
            clock.advance();
        }

    // Settled controls fill the whole scratch once, until they move.
    if (!atRest)
        for (int i = 0; i < n; ++i)
            p.smoothed[i] = smoothing.step(controls, p.clocks[i].pastFirstSample);
    else if (!(p.smoothedHeld && std::memcmp(&p.smoothed[0], &settled, sizeof settled) == 0))
        for (auto& s : p.smoothed)
            s = settled;
    p.smoothedHeld = atRest;

    for (int i = 0; i < n; ++i)
        p.signal[i] = in0[i] + in1[i]; // inputSum
}

// One pass of the chain after the converter, sample by sample around the
// tape path's solver, which is one long chain of dependent operations: work
// that does not wait for it runs in its shadow (see TapePath::stepAlongside).
// The steps are the chain's own, in its order per stage; only where they sit
// in time moves. The stretch runs one sample ahead of the tape path (or, idle,
// the whole pass ahead), and the tape stop and the output stage run beside
// the converter's input side of the pass ahead.
struct MVTDSP::TapeLoop
{
    MVTDSP& core;
    PassScratch& p;
    int n;
    PassScratch& ahead; // its first aheadLength samples are prepared here, aheadLength <= n
    int aheadLength;
    FAUSTFLOAT* out0;
    FAUSTFLOAT* out1;
    bool stretchedAhead = false; // the idle stretch has run the whole pass
    bool parkedPass = false;     // a parked tape stop between wraps skips its control side
    TapeStop::ParkedRun parked {};
    int i = 0; // the sample the tape path is on

    // The tape path reads the tape input ring up to its current sample only,
    // and never as far back as the ring's length: the stretch may run ahead.
    static_assert(int(WowFlutter::centreSeconds * 192000.0f + 0.5f) + HalfBand::delay + passLength
                      < int(TapeInputRing::mask),
                  "the dry path reads less than a ring length back");

    void stretchSample(int k) noexcept
    {
        const float repitchOut = core.stretchRepitch.step(p.signal[k], { p.smoothed[k], p.clocks[k] });
        core.tapeInputRing.write(p.clocks[k].ringIndex, repitchOut);
    }

    void prepareAheadSample() noexcept
    {
        if (i < aheadLength)
            core.converter.prepareSample(i, ahead.signal[i], ahead.smoothed[i], ahead.clocks[i]);
    }

    void finishSample(float tapeMixOut) noexcept
    {
        const SampleContext context { p.smoothed[i], p.clocks[i] };
        const float chainOut = parkedPass ? parked.step(tapeMixOut) : core.tapeStop.step(tapeMixOut, context);
        const float out = outputStage(chainOut, p.smoothed[i].volume, p.smoothed[i].mute);
        out0[i] = out;
        out1[i] = out;
    }

    // The tape path's shadow.
    void beforeWholeSample() noexcept
    {
        if (!stretchedAhead && i + 1 < n)
            stretchSample(i + 1);
    }
    void takeTapeMixOut(float tapeMixOut) noexcept
    {
        prepareAheadSample();
        finishSample(tapeMixOut);
    }
};

// The converter's input side of p is prepared already.
template <InstructionSet set>
void MVTDSP::runPass(PassScratch& p, int n, PassScratch& ahead, int aheadLength, FAUSTFLOAT* out0,
                     FAUSTFLOAT* out1) noexcept
{
    converter.processPrepared<set>(n, p.signal, p.smoothed, p.clocks); // converterOut

    TapeLoop loop { *this, p, n, ahead, aheadLength, out0, out1 };
    const SmoothedControls& settled = p.settled;
    loop.stretchedAhead = p.atRest && stretchRepitch.processIdle(n, p.signal, settled, p.clocks);
    if (loop.stretchedAhead)
        for (int i = 0; i < n; ++i)
            tapeInputRing.write(p.clocks[i].ringIndex, p.signal[i]);
    else
        loop.stretchSample(0);
    tapePath.beginPass(p.atRest ? &settled : nullptr);
    loop.parkedPass = p.atRest && tapeStop.startParkedRun(n, settled.stopCurve, loop.parked);

    for (; loop.i < n; ++loop.i)
        tapePath.stepAlongside<set>(tapeInputRing, { p.smoothed[loop.i], p.clocks[loop.i] }, loop);
    if (loop.parkedPass)
        tapeStop.finishParkedRun(loop.parked);
}
