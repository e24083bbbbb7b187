#include <cmath>
#include <vector>

#include "BenchCore.h"
#include "dsp/StageRig.h"
#include "stages/TapePath.h"

namespace
{
// The tape path alone on the stage rig, on 512-sample blocks of a 440 Hz
// tone. With `moving`, Tape Bias and Tape Wear change every block, so their
// smoothed values and low-pass corners move on every sample.
template <typename Setup>
void benchmarkTapePath(benchmark::State& state, int sampleRate, Setup setup, bool moving)
{
    constexpr int block = 512;
    const float fs = float(sampleRate);
    StageRig<TapePath> rig { fs };
    ControlValues& controls = rig.controls;
    setup(controls);

    std::vector<float> in(block), out(block);
    for (int i = 0; i < block; ++i)
        in[size_t(i)] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / fs);

    int blocks = 0;
    auto run = [&]
    {
        if (moving)
        {
            const float t = float(blocks % 64) / 64.0f;
            controls.tapeBias = 0.1f + 0.4f * t;
            controls.tapeWear = 0.2f + 0.6f * t;
        }
        ++blocks;
        rig.run(block, block, [&](long i) { out[size_t(i)] = rig.step(in[size_t(i)]); });
    };

    for (int i = 0; i < sampleRate / block; ++i)
        run();

    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state, block);
}

void tapeDefaults(ControlValues&) {}

// Full drive and wow on the slowest tape, whose variant uses every section.
void tapeHeavy(ControlValues& c)
{
    c.tapeDrive = 1.0f;
    c.wowFlutter = 1.0f;
    c.tapeWear = 0.7f;
    c.tapeMachine = 10.0f;
    c.tapeVariant = 0.0f;
}

void coreTapeHeavy(MVTDSP& core)
{
    ControlValues& z = core.zones;
    tapeHeavy(z);
}

void tapePathDefaults(benchmark::State& s, int rate) { benchmarkTapePath(s, rate, tapeDefaults, false); }
void tapePathHeavy(benchmark::State& s, int rate) { benchmarkTapePath(s, rate, tapeHeavy, false); }
void tapePathMoving(benchmark::State& s, int rate) { benchmarkTapePath(s, rate, tapeHeavy, true); }
} // namespace

BENCHMARK_CAPTURE(tapePathDefaults, 48k, 48000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathDefaults, 192k, 192000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathHeavy, 48k, 48000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathHeavy, 192k, 192000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathMoving, 48k, 48000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathMoving, 192k, 192000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, tape_heavy_48k, 48000, coreTapeHeavy)->Unit(benchmark::kMicrosecond);
