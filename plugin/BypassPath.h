#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What a bypassed block plays: the input delayed by exactly the latency the
// processor reports, so a host's delay compensation keeps a bypassed track in
// time with the rest of the mix. The core keeps running while bypassed, so
// both signals are continuous when bypass changes and a short crossfade joins
// them without a jump in time.
class BypassPath
{
public:
    static constexpr double fadeSeconds = 0.01;

    // Message thread, from prepareToPlay: chunks of up to maxChunk samples.
    // The first block after it starts in its own state, without a fade.
    void prepare(double sampleRate, int latencySamples, int maxChunk);

    // Audio thread, once per chunk: keep the chunk's input (2 channels, from
    // sample 0 of input), then blend its delayed copy into output's two
    // channels (from outputOffset) toward bypassed or processed.
    void push(const juce::AudioBuffer<float>& input, int numSamples);
    void blend(juce::AudioBuffer<float>& output, int outputOffset, int numSamples, bool bypassed);

    int delaySamples() const noexcept { return delay; }

private:
    juce::AudioBuffer<float> ring;
    int delay = 0;
    int chunkStart = 0;
    int writePosition = 0;
    float processedGain = 1.0f;
    float fadeStep = 1.0f;
    bool settled = false;
};
