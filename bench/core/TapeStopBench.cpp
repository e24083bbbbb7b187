#include "BenchCore.h"

#include "SampleClock.h"
#include "stages/TapeStop.h"

namespace
{
void stopIdle(MVTDSP&) {}

void stopHeld(MVTDSP& core) { core.zones.tapeStop = 1.0f; }

void stopLooping(MVTDSP& core) { core.zones.loop = 1.0f; }

// The stage alone, driven as the frame drives it, so its own cost shows
// apart from the rest of the chain. Runs long enough to pass through every
// phase of the stop (running, braking, stalled, resuming, handing back).
template <typename Setup>
void benchmarkTapeStopStage(benchmark::State& state, int sampleRate, Setup setup)
{
    constexpr int block = 512;
    auto stage = std::make_unique<TapeStop>();
    stage->setRate(float(sampleRate));
    stage->clear();
    ControlValues controls;
    setup(controls);
    const SmoothedControls smoothed { 0.0f, 0.85f, controls.stopCurve, 0.2f, 0.5f, 0.3f, 0.0f,
                                      40.0f, 1.0f, 0.0f, 0.0f, 0.3f, 1.0f };
    SampleClock clock;

    std::vector<float> in(block), out(block);
    for (int i = 0; i < block; ++i)
        in[size_t(i)] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / float(sampleRate));

    for (auto _ : state)
    {
        stage->beginBlock(controls);
        for (int i = 0; i < block; ++i)
        {
            out[size_t(i)] = stage->step(in[size_t(i)], SampleContext { smoothed, clock });
            clock.advance();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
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

BENCHMARK_CAPTURE(benchmarkTapeStopStage, stage_idle_48k, 48000, stageIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkTapeStopStage, stage_idle_192k, 192000, stageIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkTapeStopStage, stage_loop_48k, 48000, stageLooping)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkTapeStopStage, stage_loop_192k, 192000, stageLooping)->Unit(benchmark::kMicrosecond);
