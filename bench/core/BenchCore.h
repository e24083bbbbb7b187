#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchCounters.h"

#include "MVTDSP.h"
#include "dsp/DenormalsFlushed.h"

// Times MVTDSP::compute on `block`-sample blocks of a 440 Hz tone at one
// rate, after `setup` has set the controls, with denormals flushed as in the
// processor; reports ns per sample and the real-time factor (seconds of audio
// per second of processing). Every block size plays the same signal: blocks
// walk through one 512-sample buffer.
template <typename Setup>
void timeCore(benchmark::State& state, int sampleRate, Setup setup, int block)
{
    const DenormalsFlushed denormalsFlushed;
    constexpr int length = 512;
    auto core = std::make_unique<MVTDSP>();
    core->init(sampleRate);
    setup(*core);

    std::vector<float> in(length), out0(length), out1(length);
    for (int i = 0; i < length; ++i)
        in[size_t(i)] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / float(sampleRate));
    int offset = 0;
    auto run = [&] {
        float* ins[2] = { in.data() + offset, in.data() + offset };
        float* outs[2] = { out0.data() + offset, out1.data() + offset };
        core->compute(block, ins, outs);
        offset = offset + 2 * block <= length ? offset + block : 0;
    };

    // Let smoothers and delay lines settle so the loop times the steady state.
    for (int i = 0; i < sampleRate / block; ++i)
        run();

    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize(out0.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state, block, sampleRate);
}

template <typename Setup>
void benchmarkCore(benchmark::State& state, int sampleRate, Setup setup)
{
    timeCore(state, sampleRate, setup, 512);
}

// The block size as the benchmark's argument.
template <typename Setup>
void benchmarkCoreBlock(benchmark::State& state, int sampleRate, Setup setup)
{
    timeCore(state, sampleRate, setup, int(state.range(0)));
}
