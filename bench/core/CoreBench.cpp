#include "BenchCore.h"

namespace
{
void defaults(MVTDSP&) {}

// Every stage busy: a slow device ticking often, stretch and repitch engaged,
// full tape drive and wow, a looping tape stop.
void heavy(MVTDSP& core)
{
    auto& z = core.zones;
    z.device = 7.0f;
    z.stretchOn = 1.0f;
    z.mode = 1.0f;
    z.stretch = 0.5f;
    z.repitch = 7.0f;
    z.tapeDrive = 1.0f;
    z.wowFlutter = 1.0f;
    z.tapeMachine = 11.0f;
    z.loop = 1.0f;
    z.tapeStop = 1.0f;
}
} // namespace

// Block sizes 16 and 512: the per-block set-up must not dominate small blocks.
BENCHMARK_CAPTURE(benchmarkCoreBlock, defaults_48k, 48000, defaults)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCoreBlock, defaults_192k, 192000, defaults)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCoreBlock, heavy_48k, 48000, heavy)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(benchmarkCoreBlock, heavy_192k, 192000, heavy)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
