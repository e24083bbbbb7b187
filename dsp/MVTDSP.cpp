#include "MVTDSP.h"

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

    const FAUSTFLOAT* in0 = inputs[0];
    const FAUSTFLOAT* in1 = inputs[1];
    FAUSTFLOAT* out0 = outputs[0];
    FAUSTFLOAT* out1 = outputs[1];

    for (int i = 0; i < count; ++i)
    {
        const SmoothedControls smoothed = smoothing.step(controls, clock.pastFirstSample);
        const SampleContext context { smoothed, clock };

        const float inputSum = in0[i] + in1[i];
        const float converterOut = converter.step(inputSum, context);
        const float repitchOut = stretchRepitch.step(converterOut, context);
        tapeInputRing.write(clock.ringIndex, repitchOut);
        const float tapeMixOut = tapePath.step(tapeInputRing, context);
        const float chainOut = tapeStop.step(tapeMixOut, context);

        const float out = outputStage(chainOut, smoothed.volume, smoothed.mute);
        out0[i] = out;
        out1[i] = out;

        clock.advance();
    }
}
