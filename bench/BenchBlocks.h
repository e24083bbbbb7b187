#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

// Times `process(buffer)` on stereo blocks of `block` samples walked through
// `input` (back to its start when it runs out), as a host feeds a plug-in.
template <typename Process>
void timeStereoBlocks(benchmark::State& state, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& buffer,
                      int block, Process&& process)
{
    int offset = 0;
    for (auto _ : state)
    {
        if (offset + block > input.getNumSamples())
            offset = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, input, c, offset, block);
        process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        offset += block;
    }
}
