// The processor driven as a host drives it, on three threads at once: audio
// blocks on one, parameter changes (with the editor's take of the output
// peak) on another, state save and restore on a third. Its real job is under
// ThreadSanitizer (scripts/test.sh), which reports any unsynchronised access;
// elsewhere it checks that the audio stays finite throughout.

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "PluginProcessor.h"

namespace
{
class FixedTempo : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(132.0);
        return info;
    }
};

constexpr auto runFor = std::chrono::seconds(2);
constexpr int blockSize = 256;
} // namespace

TEST(ProcessorThreads, AudioParametersAndStateOnThreeThreads)
{
    MVTAudioProcessor p;
    FixedTempo tempo;
    p.setPlayHead(&tempo);
    p.prepareToPlay(48000.0, blockSize);

    juce::MemoryBlock defaults;
    p.getStateInformation(defaults);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, changes { 0 }, restores { 0 };
    std::atomic<bool> finite { true };

    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        float phase = 0.0f;
        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(c, i, 0.5f * std::sin(phase + 0.031f * float(i) + float(c)));
            phase += 0.031f * float(blockSize);
            p.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite(buffer.getSample(c, i)))
                        finite.store(false);
            blocks.fetch_add(1);
        }
    });

    // Every parameter, momentary and host-only ones included, as the editor
    // and the host's own controls would move them.
    std::thread parameters([&] {
        juce::Random random(23);
        const auto& all = p.getParameters();
        while (! stop.load())
        {
            auto* parameter = all[random.nextInt(all.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(random.nextFloat());
            parameter->endChangeGesture();
            p.outputPeak.exchange(0.0f);
            changes.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // Alternates the state saved just now with the one saved at the start,
    // so each restore changes values the other threads are using.
    std::thread state([&] {
        juce::MemoryBlock saved;
        while (! stop.load())
        {
            p.getStateInformation(saved);
            const auto& block = restores.load() % 2 == 0 ? saved : defaults;
            p.setStateInformation(block.getData(), int(block.getSize()));
            restores.fetch_add(1);
        }
    });

    std::this_thread::sleep_for(runFor);
    stop.store(true);
    audio.join();
    parameters.join();
    state.join();

    EXPECT_TRUE(finite.load());
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(changes.load(), 0);
    EXPECT_GT(restores.load(), 0);
}
