// Resident memory per core instance at a working rate: several instances are
// made, initialised and run for 11 s of audio (every store wrapped once), and
// the growth of the process's resident set is divided among them.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "MVTDSP.h"

namespace
{
double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

void residentPerInstance(benchmark::State& state, int sampleRate)
{
    constexpr int instances = 4;
    constexpr int block = 512;
    std::vector<float> in(block), out0(block), out1(block);
    for (int i = 0; i < block; ++i)
        in[size_t(i)] = 0.25f * std::sin(6.2831853f * 440.0f * float(i) / float(sampleRate));
    float* ins[2] = { in.data(), in.data() };
    float* outs[2] = { out0.data(), out1.data() };

    double perInstance = 0.0;
    for (auto _ : state)
    {
        const double before = residentBytes();
        std::vector<std::unique_ptr<MVTDSP>> cores;
        for (int n = 0; n < instances; ++n)
        {
            cores.push_back(std::make_unique<MVTDSP>());
            cores.back()->init(sampleRate);
            for (int i = 0; i < 11 * sampleRate / block; ++i)
                cores.back()->compute(block, ins, outs);
        }
        perInstance = (residentBytes() - before) / instances;
        benchmark::DoNotOptimize(out0.data());
    }
    state.counters["resident_MB_per_instance"] = perInstance / 1.0e6;
    state.counters["object_MB"] = double(sizeof(MVTDSP)) / 1.0e6;
}
} // namespace

BENCHMARK_CAPTURE(residentPerInstance, 48k, 48000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(residentPerInstance, 192k, 192000)->Iterations(1)->Unit(benchmark::kMillisecond);
