#include <cmath>
#include <memory>
#include <vector>

#include "BenchCore.h"

namespace
{
constexpr int samplesPerIteration = 512;
constexpr int toneLength = 48 * samplesPerIteration;

// The whole core at the defaults on a continuous 440 Hz tone, 512 samples an
// iteration in compute calls of the benchmark's argument: what a small host
// buffer costs over a large one (per-block set-up, designs redone per call).
void coreDefaultsInBlocks(benchmark::State& state, int sampleRate)
{
    const int block = int(state.range(0));
    auto core = std::make_unique<MVTDSP>();
    core->init(sampleRate);

    std::vector<float> in(toneLength), out0(samplesPerIteration), out1(samplesPerIteration);
    for (int i = 0; i < toneLength; ++i)
        in[size_t(i)] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / float(sampleRate));

    int position = 0;
    auto run = [&]
    {
        for (int done = 0; done < samplesPerIteration; done += block)
        {
            float* ins[2] = { in.data() + position, in.data() + position };
            float* outs[2] = { out0.data() + done, out1.data() + done };
            core->compute(block, ins, outs);
            position = position + block < toneLength ? position + block : 0;
        }
    };

    for (int i = 0; i < sampleRate / samplesPerIteration; ++i)
        run();

    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize(out0.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state, samplesPerIteration, sampleRate);
}
} // namespace

BENCHMARK_CAPTURE(coreDefaultsInBlocks, 48k, 48000)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(coreDefaultsInBlocks, 192k, 192000)->Arg(512)->Arg(16)->Unit(benchmark::kMicrosecond);
