#include "Converter.h"

#include <cmath>

void Converter::setRate(float fs) noexcept { rates = ConverterRates::forRate(fs); }

void Converter::clear() noexcept
{
    inputGain = DecibelGain {};
    outputGain = DecibelGain {};
    inputRing.clear();
    inputDrive = InputDrive {};
    antiAlias = AntiAliasFilters {};
    antiAliasRing.clear();
    hold.clear();
    reconstruction = ReconstructionFilters {};
    amiga = AmigaOutputFilters {};
    signals = ConverterSignals {};
}

void Converter::beginBlock(const ControlValues& controls) noexcept
{
    block = ConverterBlock::forControls(controls, rates);
}

float Converter::step(float inputSum, const SampleContext& context) noexcept
{
    const std::uint32_t ringIndex = context.clock.ringIndex;
    const DeviceSettings& device = block.device;
    ConverterSignals& s = signals;

    const float g = inputGain(context.smoothed.inputGain);
    const float x = inputSum;
    inputRing.write(ringIndex, x * g);

    // The drive and its DC blocker run whatever the device.
    const float driven = inputDrive.process(x, g, device.inputDrive, rates.dcBlockerOneMinusT,
                                            rates.dcBlockerReciprocalOnePlusT);
    s.driveOut = device.driveCurve ? driven : x * g * 0.5f;

    s.antiAliasOut = antiAlias.process(s.driveOut, block, rates);
    s.holdOut = hold.step(antiAliasRing, ringIndex, s.antiAliasOut, block.hold);
    antiAliasRing.write(ringIndex, s.antiAliasOut);

    const float reconstructed = reconstruction.process(s.holdOut, block, rates);
    s.reconOut = device.reconstruction == ReconstructionPath::cleanDelay ? inputRing.read(ringIndex, pathDelay) * 0.5f
                                                                         : reconstructed;

    s.amigaOut = amiga.process(s.reconOut, block, rates);
    s.converterOut = s.amigaOut * outputGain(context.smoothed.outputGain);
    return s.converterOut;
}
