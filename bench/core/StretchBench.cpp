/*
 * Times the stretch-and-repitch stage in two ways, for two settings at 48 kHz and 192 kHz: inside
 * the whole core through benchmarkCore, and alone on a StageRig. Both ways set the same four
 * controls through stretchControls. A core figure and its stage figure therefore share their
 * settings, and the gap between them is the cost of the rest of the chain.
 */
#include <cmath>

#include "BenchCore.h"
#include "dsp/StageRig.h"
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

// The stage alone on the stage rig, so its cost is not mixed with the other
// stages'.
void benchmarkStage(benchmark::State& state, int sampleRate, float mode, float stretch, float repitch)
{
    constexpr int block = 512;
    StageRig<StretchRepitch> rig { float(sampleRate) };
    stretchControls(rig.controls, mode, stretch, repitch);

    float in[block];
    for (int i = 0; i < block; ++i)
        in[i] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / float(sampleRate));

    float sink = 0.0f;
    // Each block feeds the same 512 tone samples to rig.step one at a time. Summing the outputs
    // into sink, which DoNotOptimize keeps live, stops the steps from being dropped.
    const auto runBlock = [&] { rig.run(block, block, [&](long i) { sink += rig.step(in[i]); }); };
    // Past the quarter second of re-arming, with the grains wandering.
    for (int i = 0; i < sampleRate / block; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize(sink);
    }
    // No sample rate is passed, so these figures give time per sample but, unlike the core ones,
    // no real-time factor.
    reportPerSample(state, block);
}
} // namespace

BENCHMARK_CAPTURE(benchmarkCore, stretch_rhythmic_x2_up12_48k, 48000, rhythmicSlowUp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, stretch_rhythmic_x2_up12_192k, 192000, rhythmicSlowUp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, stretch_melodic_x05_down12_48k, 48000, melodicFastDown)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, stretch_melodic_x05_down12_192k, 192000, melodicFastDown)
    ->Unit(benchmark::kMicrosecond);

// The arguments after the rate are mode, stretch and repitch, in that order, matching
// rhythmicSlowUp and melodicFastDown above.
BENCHMARK_CAPTURE(benchmarkStage, stage_rhythmic_x2_up12_48k, 48000, 0.0f, 2.0f, 12.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkStage, stage_rhythmic_x2_up12_192k, 192000, 0.0f, 2.0f, 12.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkStage, stage_melodic_x05_down12_48k, 48000, 1.0f, 0.5f, -12.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkStage, stage_melodic_x05_down12_192k, 192000, 1.0f, 0.5f, -12.0f)
    ->Unit(benchmark::kMicrosecond);
