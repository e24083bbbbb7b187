// The host's bypass through the real VST3 path: a bypassed track must stay in
// time with the rest of the mix, so the bypassed signal is the input delayed
// by the latency the plug-in reports, and switching bypass moves nothing.
#include <cmath>

#include "HostFixture.h"

namespace
{
void setBypass(juce::AudioPluginInstance& plugin, bool bypassed)
{
    auto* bypass = plugin.getBypassParameter();
    // A failing ASSERT here leaves only this helper, not the calling test.
    ASSERT_NE(bypass, nullptr);
    bypass->setValueNotifyingHost(bypassed ? 1.0f : 0.0f);
}

// Runs input through in blocks, with bypass switched before the blocks listed.
juce::AudioBuffer<float> renderSwitching(juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                         int blockSize, const std::map<int, bool>& bypassAtBlock)
{
    // Processed in place on a copy of the input. Each block is a view into the output's two
    // channels starting at offset, and the last block may be shorter. For example, 96000 samples
    // in 512-sample blocks give 187 full blocks and one of 256.
    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi;
    // b counts blocks, so the keys of bypassAtBlock are block indices. A switch listed for block b
    // takes effect at sample b * blockSize.
    for (int offset = 0, b = 0; offset < input.getNumSamples(); offset += blockSize, ++b)
    {
        if (const auto it = bypassAtBlock.find(b); it != bypassAtBlock.end())
            setBypass(plugin, it->second);
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, offset,
                                       juce::jmin(blockSize, input.getNumSamples() - offset));
        plugin.processBlock(block, midi);
    }
    return output;
}

int loudestSample(const juce::AudioBuffer<float>& buffer, int channel)
{
    // Returns the first index with the largest magnitude, or 0 for a silent buffer.
    int at = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs(buffer.getSample(channel, i)) > std::abs(buffer.getSample(channel, at)))
            at = i;
    return at;
}

TEST_F(HostTest, BypassedImpulseArrivesAtTheReportedLatency)
{
    constexpr int impulseAt = 1000;
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        auto plugin = load(rate, 512);
        ASSERT_NE(plugin, nullptr);
        setBypass(*plugin, true);
        plugin->prepareToPlay(rate, 512);
        PluginHost::pump();
        // Read after pump, so pending host messages have run before the latency is taken.
        const int latency = plugin->getLatencySamples();

        // Long enough for the impulse delayed by the latency, plus 4096 samples after it.
        juce::AudioBuffer<float> input(2, impulseAt + latency + 4096);
        input.clear();
        input.setSample(0, impulseAt, 1.0f);
        // The two channels carry different values, so a swapped or mixed channel shows up as a
        // mismatch.
        input.setSample(1, impulseAt, -0.5f);
        const auto bypassed = renderSwitching(*plugin, input, 512, {});
        setBypass(*plugin, false);
        // The tape's dry side alone: the path whose delay the latency reports.
        setParameterFromText(*plugin, "/Morvantine/Tape_Mix", "0");
        plugin->prepareToPlay(rate, 512);
        const auto processed = renderSwitching(*plugin, input, 512, {});
        plugin->releaseResources();

        std::cout << "[ bypass   ] " << rate << " Hz: latency " << latency << ", impulse at " << impulseAt
                  << " arrives bypassed at " << loudestSample(bypassed, 0) << ", processed at "
                  << loudestSample(processed, 0) << "\n";
        int mismatches = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                mismatches += bypassed.getSample(c, i) != (i >= latency ? input.getSample(c, i - latency) : 0.0f);
        EXPECT_EQ(mismatches, 0) << rate << " Hz: bypassed output is not the input delayed by " << latency;
        // With the tape's dry side alone, the processed peak must land on the same sample as the
        // bypassed one.
        EXPECT_EQ(loudestSample(processed, 0), impulseAt + latency) << rate << " Hz";
    }
}

TEST_F(HostTest, SwitchingBypassMidStreamKeepsTheTimeline)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    // Time for the switch's crossfade to settle.
    const int fade = int(rate * 0.02);
    const auto input = makeDemoSignal(rate, 2.0);
    auto reference = load(rate, block);
    auto switched = load(rate, block);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(switched, nullptr);
    reference->prepareToPlay(rate, block);
    switched->prepareToPlay(rate, block);
    // Both instances were loaded and prepared alike, so one latency is taken for both.
    const int latency = switched->getLatencySamples();

    constexpr int onBlock = 40, offBlock = 120;
    const auto processed = renderSwitching(*reference, input, block, {});
    const auto output = renderSwitching(*switched, input, block, { { onBlock, true }, { offBlock, false } });
    // With 512-sample blocks the switches fall at samples 20480 and 61440.
    const int on = onBlock * block, off = offBlock * block;

    int wrong = 0, outside = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float wet = processed.getSample(c, i);
            const float dry = i >= latency ? input.getSample(c, i - latency) : 0.0f;
            const float out = output.getSample(c, i);
            // Inside each crossfade the output only has to lie between the processed and
            // delayed-input samples, with a 1e-6 margin.
            if ((i >= on && i < on + fade) || (i >= off && i < off + fade))
                outside += out < std::min(wet, dry) - 1.0e-6f || out > std::max(wet, dry) + 1.0e-6f;
            else
                wrong += out != (i >= on + fade && i < off ? dry : wet);
        }
    EXPECT_EQ(wrong, 0) << "samples away from the switches that are neither the processed signal nor the delayed input";
    EXPECT_EQ(outside, 0) << "crossfade samples outside the two signals they join";
}
} // namespace
