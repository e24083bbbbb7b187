/*
 * Times the tape stop stage inside the whole core (idle, held on, and with loop engaged) and alone
 * on a StageRig (idle and looping). The core setups write the MVTDSP zones before benchmarkCore
 * runs, and the stage setups write the rig's controls directly.
 */
#include "BenchCore.h"

#include "dsp/StageRig.h"
#include "stages/TapeStop.h"

namespace
{
void stopIdle(MVTDSP&) {}

void stopHeld(MVTDSP& core) { core.zones.tapeStop = 1.0f; }

void stopLooping(MVTDSP& core) { core.zones.loop = 1.0f; }

// The stage alone on the stage rig, so its own cost shows apart from the
// rest of the chain. Runs long enough to pass through every phase of the
// stop (running, braking, stalled, resuming, handing back).
template <typename Setup>
void benchmarkTapeStopStage(benchmark::State& state, int sampleRate, Setup setup)
{
    constexpr int block = 512;
    StageRig<TapeStop> rig { float(sampleRate) };
    setup(rig.controls);

    std::vector<float> in(block), out(block);
    for (int i = 0; i < block; ++i)
        in[size_t(i)] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / float(sampleRate));

    // There is no warm-up loop here, so timing starts from the freshly built rig and the first
    // iterations are counted too.
    for (auto _ : state)
    {
        // Every iteration plays the same 512 tone samples. Writing each output into out, which
        // DoNotOptimize and ClobberMemory keep live, stops the step calls from being removed.
        rig.run(block, block, [&](long i) { out[size_t(i)] = rig.step(in[size_t(i)]); });
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // No rate is passed, so only time per sample is reported, not a real-time factor.
    reportPerSample(state, block);
}

void stageLooping(ControlValues& controls) { controls.loop = 1.0f; }

void stageIdle(ControlValues&) {}
} // namespace

BENCHMARK_CAPTURE(benchmarkCore, tapeStop_idle_48k, 48000, stopIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, tapeStop_idle_192k, 192000, stopIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, tapeStop_held_48k, 48000, stopHeld)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, tapeStop_held_192k, 192000, stopHeld)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, tapeStop_loop_48k, 48000, stopLooping)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCore, tapeStop_loop_192k, 192000, stopLooping)->Unit(benchmark::kMicrosecond);

// The stage alone is measured only idle and looping; the held stop appears only through the whole
// core.
BENCHMARK_CAPTURE(benchmarkTapeStopStage, stage_idle_48k, 48000, stageIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkTapeStopStage, stage_idle_192k, 192000, stageIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkTapeStopStage, stage_loop_48k, 48000, stageLooping)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkTapeStopStage, stage_loop_192k, 192000, stageLooping)->Unit(benchmark::kMicrosecond);
