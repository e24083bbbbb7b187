/*
 * Checks MVTAudioProcessor from the outside. It covers the parameter layout built from the DSP
 * core's controls and a latency that follows the sample rate. It covers block processing through a
 * fixed scratch buffer with no heap allocation, and the tempo taken from the host's play head. It
 * also covers the output peak kept for a reader on another thread, the allowed buses, and NaN
 * values coming from the host. Outputs are compared sample for sample, either with a core run
 * directly through the CoreFixture helpers or with a second render from another processor.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "PluginProcessor.h"
#include "dsp/CoreFixture.h"

namespace
{
// A play head whose answer each test sets: no position at all, or a position with or without a
// tempo.
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    bool hasPosition = true;
    juce::Optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm.hasValue())
            info.setBpm(*bpm);
        return info;
    }
};

// A repeatable test signal: a sine of amplitude 0.3 stepping 0.05 radians per sample, with each
// channel 17 samples ahead of the one before.
juce::AudioBuffer<float> toneBlock(int samples, int channels = 2)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, 0.3f * std::sin(0.05f * float(i + 17 * c)));
    return buffer;
}

void process(MVTAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
}
} // namespace

TEST(ProcessorLayout, ParametersFromTheCoreControls)
{
    MVTAudioProcessor p;
    const auto& params = p.getParameters();
    // There is one parameter per core control, 30 in all, each named by its own path.
    ASSERT_EQ(params.size(), 30);
    int bools = 0;
    for (auto* param : params)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param);
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getName(100), ranged->getParameterID());
        // BPM is the only parameter hidden from host automation, since the tempo comes from the
        // play head.
        EXPECT_EQ(param->isAutomatable(), ranged->getParameterID() != "/Morvantine/BPM");
        if (dynamic_cast<juce::AudioParameterBool*>(param) != nullptr)
        {
            ++bools;
            EXPECT_EQ(param->getDefaultValue(), 0.0f);
        }
    }
    EXPECT_EQ(bools, 7);
    // One control has no binding, and bpmZone must point straight at the core's bpm field.
    EXPECT_EQ(p.parameterBindings.size(), 29u);
    EXPECT_EQ(p.bpmZone, &p.dspCore->zones.bpm);

    struct Case
    {
        const char* id;
        float defaultValue;
        float interval;
    };
    // Stepped controls have an interval of 1 and continuous ones 0. Defaults are in plain units,
    // e.g. Tape_Machine at 3 and Volume at 0.85.
    for (const auto c : { Case { "/Morvantine/Tape_Machine", 3.0f, 1.0f }, Case { "/Morvantine/Volume", 0.85f, 0.0f },
                          Case { "/Morvantine/Input_Gain", 0.0f, 0.0f }, Case { "/Morvantine/Fade", 5.0f, 1.0f },
                          Case { "/Morvantine/Repitch", 0.0f, 1.0f }, Case { "/Morvantine/BPM", 120.0f, 0.0f } })
    {
        auto* param = dynamic_cast<juce::AudioParameterFloat*>(p.parameterState.getParameter(c.id));
        ASSERT_NE(param, nullptr) << c.id;
        // The normalised default, mapped back through the range, must give the plain default.
        EXPECT_FLOAT_EQ(param->convertFrom0to1(static_cast<juce::AudioProcessorParameter*>(param)->getDefaultValue()),
                        c.defaultValue)
            << c.id;
        EXPECT_EQ(param->range.interval, c.interval) << c.id;
    }
}

// Above 192 kHz the core runs at 192 kHz, so its delay stops growing.
TEST(ProcessorLatency, FollowsTheRate)
{
    MVTAudioProcessor p;
    // Before any prepareToPlay, the processor already reports the 48 kHz latency.
    EXPECT_EQ(p.getLatencySamples(), 1551);
    struct Case
    {
        double rate;
        int latency;
    };
    // Latency is 51 + round(rate / 32). For 44,100 that gives 51 + round(1378.125) = 1429. For
    // 176,400 it gives 51 + round(5512.5) = 5564. For 384,000, the rate is treated as 192,000,
    // giving 51 + 6000 = 6051.
    for (const auto c : { Case { 44100.0, 1429 }, Case { 48000.0, 1551 }, Case { 96000.0, 3051 },
                          Case { 176400.0, 5564 }, Case { 192000.0, 6051 }, Case { 384000.0, 6051 } })
    {
        p.prepareToPlay(c.rate, 512);
        EXPECT_EQ(p.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST(ProcessorBlocks, ChunksLongBlocksThroughTheScratchBuffer)
{
    MVTAudioProcessor p;
    p.prepareToPlay(48000.0, 16);
    EXPECT_EQ(p.scratchInput.getNumChannels(), 2);
    // Preparing for 16-sample blocks still gives a two-channel scratch buffer of 32 samples.
    EXPECT_EQ(p.scratchInput.getNumSamples(), 32);

    auto buffer = toneBlock(100);
    std::vector<float> left(buffer.getReadPointer(0), buffer.getReadPointer(0) + 100);
    std::vector<float> right(buffer.getReadPointer(1), buffer.getReadPointer(1) + 100);
    // The 100-sample block is longer than the prepared size, so the processor must split it into
    // pieces that fit the scratch buffer.
    process(p, buffer);

    auto reference = makeCore(48000);
    // The reference core runs the same 100 samples in one go. Every output sample on both channels
    // must equal it exactly, so the chunk boundaries leave no trace.
    const auto expected = runCore(*reference, left, 1 << 30, &right);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(buffer.getSample(0, i), expected[size_t(i)]) << i;
        EXPECT_EQ(buffer.getSample(1, i), expected[size_t(i)]) << i;
    }
}

TEST(ProcessorBlocks, ScratchKeepsItsAllocation)
{
    MVTAudioProcessor p;
    p.prepareToPlay(48000.0, 512);
    const float* before = p.scratchInput.getReadPointer(0);
    p.prepareToPlay(48000.0, 512);
    // Preparing again at the same or a smaller size must reuse the same storage; only the sample
    // count changes, from 512 down to 256.
    EXPECT_EQ(p.scratchInput.getReadPointer(0), before);
    p.prepareToPlay(48000.0, 256);
    EXPECT_EQ(p.scratchInput.getNumSamples(), 256);
    EXPECT_EQ(p.scratchInput.getReadPointer(0), before);
}

TEST(ProcessorBlocks, EmptyOneChannelAndUnpreparedBlocksPassUntouched)
{
    MVTAudioProcessor unprepared;
    auto block = toneBlock(64);
    const auto original = toneBlock(64);
    process(unprepared, block);
    // An unprepared processor leaves the audio as it came.
    EXPECT_EQ(block.getSample(0, 10), original.getSample(0, 10));

    MVTAudioProcessor p;
    p.prepareToPlay(48000.0, 64);
    p.outputPeak = 0.25f;
    auto mono = toneBlock(64, 1);
    process(p, mono);
    // A one-channel block passes through unchanged, since only stereo is processed.
    EXPECT_EQ(mono.getSample(0, 10), toneBlock(64, 1).getSample(0, 10));
    juce::AudioBuffer<float> empty(2, 0);
    process(p, empty);
    // An empty block must not touch the stored peak, which stays at the 0.25 set above.
    EXPECT_EQ(p.outputPeak.load(), 0.25f);
}

TEST(ProcessorBlocks, NoAllocationWhileProcessing)
{
    MVTAudioProcessor p;
    p.prepareToPlay(48000.0, 512);
    auto normal = toneBlock(512);
    auto oversized = toneBlock(2000);
    juce::MidiBuffer midi;
    AllocationCounter counter;
    p.processBlock(normal, midi);
    // 2000 samples against a prepared 512 takes the chunked path, and that too must allocate
    // nothing.
    p.processBlock(oversized, midi);
    // Bypassed, and switching either way (a crossfade through the delay).
    p.processBlockBypassed(normal, midi);
    p.processBlockBypassed(oversized, midi);
    p.processBlock(normal, midi);
    // The count must be zero across all five calls, including the switches into and out of bypass.
    EXPECT_EQ(counter.count(), 0);
}

TEST(ProcessorTempo, HostTempoRule)
{
    struct Case
    {
        bool hasPosition;
        juce::Optional<double> bpm;
        float expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A usable tempo is clamped to 30 to 300, so 20 becomes 30 and 400 becomes 300. Zero,
    // negative, NaN, infinite, a missing tempo and no position all leave the fresh processor at
    // its default of 120.
    for (const auto c : { Case { true, 90.0, 90.0f }, Case { true, 20.0, 30.0f }, Case { true, 400.0, 300.0f },
                          Case { true, 0.0, 120.0f }, Case { true, -5.0, 120.0f }, Case { true, nan, 120.0f },
                          Case { true, inf, 120.0f }, Case { true, {}, 120.0f }, Case { false, {}, 120.0f } })
    {
        MVTAudioProcessor p;
        p.prepareToPlay(48000.0, 64);
        TempoPlayHead head;
        head.hasPosition = c.hasPosition;
        head.bpm = c.bpm;
        p.setPlayHead(&head);
        auto block = toneBlock(64);
        process(p, block);
        EXPECT_EQ(*p.bpmZone, c.expected) << (c.bpm.hasValue() ? *c.bpm : -1.0);
    }

    // A usable tempo sticks when the host stops reporting one.
    MVTAudioProcessor p;
    p.prepareToPlay(48000.0, 64);
    TempoPlayHead head;
    head.bpm = 140.0;
    p.setPlayHead(&head);
    auto block = toneBlock(64);
    process(p, block);
    // Neither a NaN tempo nor, later, a missing play head may replace the 140 taken from the block
    // before.
    head.bpm = nan;
    process(p, block);
    EXPECT_EQ(*p.bpmZone, 140.0f);
    p.setPlayHead(nullptr);
    process(p, block);
    EXPECT_EQ(*p.bpmZone, 140.0f);
}

TEST(ProcessorTempo, BpmParameterIsNeverRead)
{
    auto render = [](float bpmParameter) {
        MVTAudioProcessor p;
        p.prepareToPlay(48000.0, 256);
        auto* param = p.parameterState.getParameter("/Morvantine/BPM");
        param->setValueNotifyingHost(param->convertTo0to1(bpmParameter));
        p.parameterState.getParameter("/Morvantine/Tape_Stop")->setValueNotifyingHost(1.0f);
        auto block = toneBlock(4096);
        process(p, block);
        return std::vector<float>(block.getReadPointer(0), block.getReadPointer(0) + 4096);
    };
    // Two renders with the BPM parameter at its two ends must give identical output. With no play
    // head set, the tempo stays at the default of 120 in both.
    EXPECT_EQ(render(30.0f), render(300.0f));
}

TEST(ProcessorPeak, RaisedByLouderBlocksOnly)
{
    MVTAudioProcessor p;
    p.prepareToPlay(48000.0, 4096);
    auto loud = toneBlock(4096);
    process(p, loud);
    const float peak = juce::jmax(loud.getMagnitude(0, 0, 4096), loud.getMagnitude(1, 0, 4096));
    EXPECT_GT(peak, 0.0f);
    // The stored peak is the largest absolute sample over both output channels of the block.
    EXPECT_EQ(p.outputPeak.load(), peak);

    auto quiet = toneBlock(4096);
    quiet.applyGain(0.01f);
    process(p, quiet);
    // A block at a hundredth of the level leaves the peak as it was, because the peak only rises.
    EXPECT_EQ(p.outputPeak.load(), peak);
    // exchange(0) hands the peak to a reader and resets it in one step.
    EXPECT_EQ(p.outputPeak.exchange(0.0f), peak);
}

TEST(ProcessorBuses, OnlyStereoInAndOut)
{
    MVTAudioProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    // Only stereo in with stereo out is accepted; stereo in with mono out is refused.
    EXPECT_TRUE(p.isBusesLayoutSupported(layout));
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE(p.isBusesLayoutSupported(layout));
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_EQ(p.getName(), "Morvantine");
}

TEST(ProcessorParameters, NonFiniteValueFromTheHostChangesNothing)
{
    // Loud input into a latched stop at Stop Curve 0: a NaN Stop Curve once
    // left the output at the clamp's -4 for the stop envelope's 55 ms and
    // the stop dead after it; most other controls stuck at NaN for good.
    const auto setPlain = [](MVTAudioProcessor& p, const juce::String& id, float plain)
    {
        auto* parameter = p.parameterState.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    };
    const auto render = [&](const juce::String& poisoned)
    {
        MVTAudioProcessor p;
        p.prepareToPlay(48000.0, 512);
        setPlain(p, "/Morvantine/Latch", 1.0f);
        setPlain(p, "/Morvantine/Tape_Stop", 1.0f);
        setPlain(p, "/Morvantine/Stop_Curve", 0.0f);
        setPlain(p, "/Morvantine/Input_Gain", -24.0f);
        setPlain(p, "/Morvantine/Volume", 0.39f);
        std::vector<float> out;
        for (int block = 0; block < 16; ++block)
        {
            auto* parameter = poisoned.isEmpty() ? nullptr : p.parameterState.getParameter(poisoned);
            const float before = parameter != nullptr ? parameter->getValue() : 0.0f;
            // At block 4 the parameter is set to NaN, then put back to its old value after that
            // block, so any lasting change shows in the later blocks.
            if (block == 4 && parameter != nullptr)
                parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
            auto buffer = toneBlock(512);
            // A gain of 4 / 0.3 lifts the 0.3 tone to a peak of 4.0.
            buffer.applyGain(4.0f / 0.3f);
            process(p, buffer);
            if (block == 4 && parameter != nullptr)
                parameter->setValueNotifyingHost(before);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }
        return out;
    };

    // An empty id renders with no parameter touched, as the baseline.
    const auto clean = render({});
    MVTAudioProcessor layout;
    for (auto* parameter : layout.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*>(parameter)->paramID;
        const auto poisoned = render(id);
        ASSERT_EQ(poisoned.size(), clean.size());
        int differing = 0;
        for (size_t i = 0; i < clean.size(); ++i)
            differing += std::memcmp(&clean[i], &poisoned[i], sizeof(float)) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0) << id << " set to NaN for one block";
    }
}
