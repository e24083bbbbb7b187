#include <cmath>
#include <memory>
#include <vector>

#include "BenchCore.h"
#include "dsp/StageRig.h"
#include "stages/TapePath.h"

namespace
{
constexpr int samplesPerIteration = 512;
constexpr int toneLength = 48 * samplesPerIteration;

// The tape path alone on the stage rig, on a continuous 440 Hz tone, 512
// samples an iteration in blocks of the benchmark's argument. With `moving`,
// Tape Bias and Tape Wear change every 512 samples, so their smoothed values
// and low-pass corners move on every sample.
template <typename Setup>
void benchmarkTapePath(benchmark::State& state, int sampleRate, Setup setup, bool moving)
{
    const int block = int(state.range(0));
    const float fs = float(sampleRate);
    StageRig<TapePath> rig { fs };
    setup(rig.controls);

    std::vector<float> in(toneLength), out(samplesPerIteration);
    for (int i = 0; i < toneLength; ++i)
        in[size_t(i)] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / fs);

    int iterations = 0;
    int position = 0;
    auto run = [&]
    {
        if (moving)
        {
            const float t = float(iterations % 64) / 64.0f;
            rig.controls.tapeBias = 0.1f + 0.4f * t;
            rig.controls.tapeWear = 0.2f + 0.6f * t;
        }
        ++iterations;
        rig.run(samplesPerIteration, block, [&](long i) {
            out[size_t(i)] = rig.step(in[size_t(position)]);
            position = position + 1 < toneLength ? position + 1 : 0;
        });
    };

    for (int i = 0; i < sampleRate / samplesPerIteration; ++i)
        run();

    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state, samplesPerIteration);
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

// The argument is the block size.
BENCHMARK_CAPTURE(tapePathDefaults, 48k, 48000)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathDefaults, 192k, 192000)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathHeavy, 48k, 48000)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathHeavy, 192k, 192000)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathMoving, 48k, 48000)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tapePathMoving, 192k, 192000)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, tape_heavy_48k, 48000, coreTapeHeavy)->Unit(benchmark::kMicrosecond);
