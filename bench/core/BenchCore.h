#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchCounters.h"

#include "MVTDSP.h"
#include "dsp/DenormalsFlushed.h"

// Times MVTDSP::compute on 512-sample blocks of a 440 Hz tone at one rate,
// after `setup` has set the controls, with denormals flushed as in the
// processor; reports ns per sample and the real-time factor (seconds of
// audio per second of processing).
template <typename Setup>
void benchmarkCore(benchmark::State& state, int sampleRate, Setup setup)
{
    const DenormalsFlushed denormalsFlushed;
    constexpr int block = 512;
    auto core = std::make_unique<MVTDSP>();
    core->init(sampleRate);
    setup(*core);

    std::vector<float> in(block), out0(block), out1(block);
    for (int i = 0; i < block; ++i)
        in[size_t(i)] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / float(sampleRate));
    float* ins[2] = { in.data(), in.data() };
    float* outs[2] = { out0.data(), out1.data() };

    // Let smoothers and delay lines settle so the loop times the steady state.
    for (int i = 0; i < sampleRate / block; ++i)
        core->compute(block, ins, outs);

    for (auto _ : state)
    {
        core->compute(block, ins, outs);
        benchmark::DoNotOptimize(out0.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state, block, sampleRate);
}
