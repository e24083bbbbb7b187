#include "Converter.h"

#include <cmath>

void Converter::setRate(float fs) noexcept
{
    rates = ConverterRates::forRate(fs);
    designedFor.forget();
}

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
    if (designedFor.changed(controls))
        block = ConverterBlock::forControls(controls, rates);
}

template <InstructionSet set>
void Converter::process(int n, float* signal, const SmoothedControls* smoothed, const SampleClock* clocks) noexcept
{
    for (int i = 0; i < n; ++i)
        prepareSample(i, signal[i], smoothed[i], clocks[i]);
    processPrepared<set>(n, signal, smoothed, clocks);
}

template void Converter::process<InstructionSet::baseline>(int, float*, const SmoothedControls*,
                                                           const SampleClock*) noexcept;
template void Converter::process<InstructionSet::avx>(int, float*, const SmoothedControls*,
                                                      const SampleClock*) noexcept;
template void Converter::process<InstructionSet::fma>(int, float*, const SmoothedControls*,
                                                      const SampleClock*) noexcept;

template <InstructionSet set>
MVT_ALWAYS_INLINE inline void Converter::processPreparedAs(int n, float* signal, const SmoothedControls* smoothed,
                                                           const SampleClock* clocks) noexcept
{
    if (n <= 0)
        return;
    const DeviceSettings& device = block.device;
    Pass& p = pass;

    // The drive and its DC blocker run whatever the device. The curve calls
    // the library's tanh, which would take the blocker's state out of
    // registers on every sample: the blocker runs in the anti-alias loop.

    // The filters' states are copied in and out around each loop: held in a
    // local, they stay in registers instead of being stored on every sample.
    // The blocker and the anti-alias filters are chains of dependent
    // operations from one sample to the next, which overlap side by side.
    DcBlocker driveBlocker = inputDrive.dcBlocker;
    AntiAliasFilters a = antiAlias;
    withPath(device.antiAlias, [&](auto path) MVT_ALWAYS_INLINE {
        for (int i = 0; i < n; ++i)
        {
            const float driven = driveBlocker.process(p.curveOut[i], rates.inputDcBlocker);
            if (device.driveCurve)
                p.driveOut[i] = driven;
            p.antiAliasOut[i] = a.process<path()>(p.driveOut[i], block, rates);
        }
    });
    inputDrive.dcBlocker = driveBlocker;
    antiAlias = a;

    hold.process<set>(n, antiAliasRing, clocks, p.antiAliasOut, p.holdOut, block.hold);

    // The reconstruction and the Amiga filters share a loop: each is a chain
    // of dependent operations from one sample to the next, and side by side
    // the two chains overlap.
    ReconstructionFilters r = reconstruction;
    AmigaOutputFilters am = amiga;
    const AmigaOutputTerms amigaTerms(block, rates);
    withPath(device.reconstruction, [&](auto path) MVT_ALWAYS_INLINE {
        for (int i = 0; i < n; ++i)
        {
            const float reconstructed = r.process<path()>(p.holdOut[i], block, rates);
            p.reconOut[i] = path() == ReconstructionPath::cleanDelay
                                ? inputRing.read(clocks[i].ringIndex, pathDelay) * 0.5f
                                : reconstructed;
            p.amigaOut[i] = am.process(p.reconOut[i], amigaTerms);
            signal[i] = p.amigaOut[i] * outputGain(smoothed[i].outputGain);
        }
    });
    reconstruction = r;
    amiga = am;

    const int last = n - 1;
    signals = { p.driveOut[last], p.antiAliasOut[last], p.holdOut[last],
                p.reconOut[last], p.amigaOut[last], signal[last] };
}

MVT_DEFINE_FOR_EACH_SET(void, Converter::processPrepared, processPreparedAs,
                        (int n, float* signal, const SmoothedControls* smoothed, const SampleClock* clocks),
                        (n, signal, smoothed, clocks))
