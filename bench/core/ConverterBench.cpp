#include <cstdint>
#include <memory>

#include "BenchCore.h"
#include "blocks/ControlSmoother.h"
#include "CoreTables.h"
#include "SampleClock.h"
#include "stages/Converter.h"


namespace
{
// The converter alone, driven in passes as the core drives it, on full-scale noise
// (every tick then moves the held value). Device rates at or above the
// working rate tick on every sample: the worst case.
void benchmarkConverter(benchmark::State& state, int sampleRate, float device, float s1000Rate)
{
    const DenormalsFlushed denormalsFlushed;
    constexpr int block = 512;
    CoreTables::fillOnce();
    auto converter = std::make_unique<Converter>();
    converter->setRate(float(sampleRate));
    converter->clear();
    ControlValues controls;
    controls.device = device;
    controls.s1000Rate = s1000Rate;
    ControlSmoothing smoothing;
    SampleClock clock;

    float in[block];
    std::uint32_t seed = 1u;
    for (float& x : in)
    {
        seed = seed * 1664525u + 1013904223u;
        x = float(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

    // Ticks are counted sample by sample while warming up; the timed loop
    // runs the converter in passes, as the core does.
    float sink = 0.0f;
    int64_t ticks = 0;
    converter->beginBlock(controls);
    for (int i = 0; i < 20 * block; ++i)
    {
        const SmoothedControls smoothed = smoothing.step(controls, clock.pastFirstSample);
        sink += converter->step(in[i % block], SampleContext { smoothed, clock });
        ticks += converter->hold.lastTick.ticked ? 1 : 0;
        clock.advance();
    }

    SmoothedControls smoothed[maxPassLength];
    SampleClock clocks[maxPassLength];
    float signal[maxPassLength];
    const auto runBlock = [&] {
        converter->beginBlock(controls);
        for (int start = 0; start < block; start += maxPassLength)
        {
            for (int i = 0; i < maxPassLength; ++i)
            {
                smoothed[i] = smoothing.step(controls, clock.pastFirstSample);
                clocks[i] = clock;
                clock.advance();
                signal[i] = in[start + i];
            }
            withInstructionSet(chosenInstructionSet(), [&](auto set) {
                converter->process<decltype(set)::value>(maxPassLength, signal, smoothed, clocks);
            });
            sink += signal[maxPassLength - 1];
        }
    };

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize(sink);
    }
    reportPerSample(state, block);
    state.counters["ticks_per_sample"] = double(ticks) / (20.0 * block);
}

void wholeCoreWithDevice(MVTDSP& core, float device) { core.zones.device = device; }
} // namespace

#define CONVERTER_BENCH(name, device, s1000Rate)                                                              \
    BENCHMARK_CAPTURE(benchmarkConverter, name##_48k, 48000, device, s1000Rate)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(benchmarkConverter, name##_192k, 192000, device, s1000Rate)->Unit(benchmark::kMicrosecond)

CONVERTER_BENCH(converter_clean, 0.0f, 0.0f);
CONVERTER_BENCH(converter_s1000, 1.0f, 0.0f);
CONVERTER_BENCH(converter_s1000_22k, 1.0f, 1.0f);
CONVERTER_BENCH(converter_s900, 2.0f, 0.0f);
CONVERTER_BENCH(converter_s950hi, 3.0f, 0.0f);
CONVERTER_BENCH(converter_s950lofi, 4.0f, 0.0f);
CONVERTER_BENCH(converter_s612, 5.0f, 0.0f);
CONVERTER_BENCH(converter_amiga, 6.0f, 0.0f);
CONVERTER_BENCH(converter_amiga_led, 7.0f, 0.0f);
CONVERTER_BENCH(converter_amiga14, 8.0f, 0.0f);

// The whole core with a busy device, for the converter's share of it.
BENCHMARK_CAPTURE(benchmarkCore, core_s950lofi_48k, 48000, [](MVTDSP& c) { wholeCoreWithDevice(c, 4.0f); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, core_amiga_led_192k, 192000, [](MVTDSP& c) { wholeCoreWithDevice(c, 7.0f); })
    ->Unit(benchmark::kMicrosecond);
