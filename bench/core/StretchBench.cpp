#include <cmath>
#include <memory>

#include "BenchCore.h"
#include "blocks/ControlSmoother.h"
#include "SampleClock.h"
#include "stages/StretchRepitch.h"

namespace
{
void stretchControls(ControlValues& z, float mode, float stretch, float repitch)
{
    z.stretchOn = 1.0f;
    z.mode = mode;
    z.stretch = stretch;
    z.repitch = repitch;
}

void rhythmicSlowUp(MVTDSP& core) { stretchControls(core.zones, 0.0f, 2.0f, 12.0f); }
void melodicFastDown(MVTDSP& core) { stretchControls(core.zones, 1.0f, 0.5f, -12.0f); }

// The stage alone, driven as the core drives it, so its cost is not mixed
// with the other stages'.
void benchmarkStage(benchmark::State& state, int sampleRate, float mode, float stretch, float repitch)
{
    constexpr int block = 512;
    auto stage = std::make_unique<StretchRepitch>();
    stage->setRate(float(sampleRate));
    stage->clear();
    ControlValues controls;
    stretchControls(controls, mode, stretch, repitch);
    ControlSmoothing smoothing;
    SampleClock clock;

    float in[block];
    for (int i = 0; i < block; ++i)
        in[i] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / float(sampleRate));

    float sink = 0.0f;
    const auto runBlock = [&] {
        stage->beginBlock(controls);
        for (int i = 0; i < block; ++i)
        {
            const SmoothedControls smoothed = smoothing.step(controls, clock.pastFirstSample);
            sink += stage->step(in[i], SampleContext { smoothed, clock });
            clock.advance();
        }
    };
    // Past the quarter second of re-arming, with the grains wandering.
    for (int i = 0; i < sampleRate / block; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize(sink);
    }
    reportPerSample(state, block);
}
} // namespace

BENCHMARK_CAPTURE(benchmarkCore, stretch_rhythmic_x2_up12_48k, 48000, rhythmicSlowUp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, stretch_rhythmic_x2_up12_192k, 192000, rhythmicSlowUp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, stretch_melodic_x05_down12_48k, 48000, melodicFastDown)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, stretch_melodic_x05_down12_192k, 192000, melodicFastDown)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(benchmarkStage, stage_rhythmic_x2_up12_48k, 48000, 0.0f, 2.0f, 12.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkStage, stage_rhythmic_x2_up12_192k, 192000, 0.0f, 2.0f, 12.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkStage, stage_melodic_x05_down12_48k, 48000, 1.0f, 0.5f, -12.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkStage, stage_melodic_x05_down12_192k, 192000, 1.0f, 0.5f, -12.0f)
    ->Unit(benchmark::kMicrosecond);
