// The processor's block callback as a host calls it: the built bundle loaded
// through JUCE's VST3 hosting code, 512-sample blocks. Beside it, the core
// alone on the same signal, blocks and denormal mode: the callback's cost
// over the core's is the wrapper's and the host's share.
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchBlocks.h"
#include "BenchCounters.h"

#include "MVTDSP.h"
#include "PluginHost.h"

namespace
{
void blockCallback(benchmark::State& state, double sampleRate)
{
    constexpr int block = 512;
    juce::ScopedJuceInitialiser_GUI juce;
    PluginHost host;
    juce::String error;
    auto plugin = host.load(MVT_BUNDLE_PATH, sampleRate, block, error);
    if (plugin == nullptr)
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }
    plugin->prepareToPlay(sampleRate, block);
    auto input = makeDemoSignal(sampleRate, 1.0);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    timeStereoBlocks(state, input, buffer, block, [&](juce::AudioBuffer<float>& b) {
        plugin->processBlock(b, midi);
    });
    plugin->releaseResources();
    reportPerSample(state, block, sampleRate);
}

void coreAlone(benchmark::State& state, double sampleRate)
{
    constexpr int block = 512;
    juce::ScopedNoDenormals noDenormals; // as in the processor's block callback
    auto core = std::make_unique<MVTDSP>();
    core->init(int(sampleRate));
    auto input = makeDemoSignal(sampleRate, 1.0);
    juce::AudioBuffer<float> buffer(2, block);
    timeStereoBlocks(state, input, buffer, block, [&](juce::AudioBuffer<float>& b) {
        float* channels[2] = { b.getWritePointer(0), b.getWritePointer(1) };
        core->compute(block, channels, channels);
    });
    reportPerSample(state, block, sampleRate);
}
} // namespace

BENCHMARK_CAPTURE(blockCallback, host_48k, 48000.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(coreAlone, core_48k, 48000.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(blockCallback, host_192k, 192000.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(coreAlone, core_192k, 192000.0)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
