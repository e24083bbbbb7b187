#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

// Per-sample figures for a benchmark that processes samplesPerIteration
// samples each iteration: time per sample (shown with its unit, e.g. "380ns")
// and, given the rate, the real-time factor (seconds of audio per second).
inline void reportPerSample(benchmark::State& state, int samplesPerIteration, double sampleRate = 0.0)
{
    const double samples = double(state.iterations()) * samplesPerIteration;
    state.SetItemsProcessed(int64_t(samples));
    state.counters["time_per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (sampleRate > 0.0)
        state.counters["realtime_factor"] = benchmark::Counter(samples / sampleRate, benchmark::Counter::kIsRate);
}
