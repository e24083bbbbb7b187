/*
 * Keeps the most recent latency-plus-one-chunk samples of the stereo input in a ring and, chunk by
 * chunk, crossfades the core's output toward that input delayed by the reported latency. prepare
 * sizes and clears the ring and resets the fade. Each chunk then needs push before blend, because
 * blend reads relative to the chunkStart that push records. The gain reached at the end of one
 * chunk carries into the next, so a fade can span several chunks.
 */
#include "BypassPath.h"

void BypassPath::prepare(double sampleRate, int latencySamples, int maxChunk)
{
    // Room for the delay plus one chunk: a chunk's delayed samples are read
    // after the chunk itself is written, and are never among those it overwrote.
    const int size = latencySamples + maxChunk;
    if (ring.getNumChannels() != 2 || ring.getNumSamples() != size)
        ring.setSize(2, size, false, false, true);
    ring.clear();
    delay = latencySamples;
    chunkStart = writePosition = 0;
    // At 48 kHz a fade takes 48000 × 0.01 = 480 samples, so each sample moves the gain by 1/480.
    // jmax keeps the fade at least one sample long at very low rates.
    fadeStep = float(1.0 / juce::jmax(1.0, std::round(sampleRate * fadeSeconds)));
    settled = false;
}

void BypassPath::push(const juce::AudioBuffer<float>& input, int numSamples)
{
    const int size = ring.getNumSamples();
    chunkStart = writePosition;
    // This splits the copy at the ring's end. For example, with size 600, writePosition 550 and
    // 100 samples, samples 550..599 take the first 50 and 0..49 take the rest, so writePosition
    // becomes 50.
    const int first = juce::jmin(numSamples, size - writePosition);
    for (int c = 0; c < 2; ++c)
    {
        ring.copyFrom(c, writePosition, input, c, 0, first);
        if (first < numSamples)
            ring.copyFrom(c, 0, input, c, first, numSamples - first);
    }
    writePosition = (writePosition + numSamples) % size;
}

void BypassPath::blend(juce::AudioBuffer<float>& output, int outputOffset, int numSamples, bool bypassed)
{
    const float target = bypassed ? 0.0f : 1.0f;
    // The first block after prepare jumps straight to its target, without a fade.
    if (! settled)
    {
        processedGain = target;
        settled = true;
    }
    // When the output is fully processed and is staying that way, the core's output is left
    // untouched and the loop is skipped.
    if (processedGain == 1.0f && target == 1.0f)
        return;

    const int size = ring.getNumSamples();
    // Steps delay samples back from the chunk's start and wraps. For example, with size 600, delay
    // 88 and chunkStart 40, readStart is 552.
    const int readStart = chunkStart >= delay ? chunkStart - delay : chunkStart - delay + size;
    for (int c = 0; c < 2; ++c)
    {
        const float* dry = ring.getReadPointer(c);
        float* out = output.getWritePointer(c, outputOffset);
        // Both channels start from the saved gain and ramp in the same way, so storing only
        // channel 1's final gain is enough.
        float gain = processedGain;
        for (int i = 0, r = readStart; i < numSamples; ++i, r = r + 1 == size ? 0 : r + 1)
        {
            if (gain != target)
                gain = target > gain ? juce::jmin(target, gain + fadeStep) : juce::jmax(target, gain - fadeStep);
            // At gain 0 the output is pure delayed input, between 0 and 1 it is a linear mix, and
            // at 1 the core's output stays as it is.
            if (gain == 0.0f)
                out[i] = dry[r];
            else if (gain < 1.0f)
                out[i] = dry[r] + gain * (out[i] - dry[r]);
        }
        if (c == 1)
            processedGain = gain;
    }
}
