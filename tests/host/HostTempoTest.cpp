#include <cmath>

#include "HostFixture.h"

namespace
{
// RMS of channel 0 over [from, to) seconds.
float rms(const juce::AudioBuffer<float>& b, double rate, double from, double to)
{
    const int start = int(from * rate), end = int(to * rate);
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += double(b.getSample(0, i)) * b.getSample(0, i);
    return float(std::sqrt(sum / (end - start)));
}
} // namespace

// The host's tempo reaches the core: a held tape stop of one beat comes to a
// standstill four times sooner at 240 BPM than at 60 BPM.
TEST_F(HostTest, PlayHeadTempoDrivesTheTapeStop)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> tone(2, int(rate));
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample(c, i, 0.25f * std::sin(2.0f * 3.14159265f * 220.0f * float(i) / float(rate)));

    auto render = [&](double bpm) {
        auto plugin = load(rate, 512);
        EXPECT_TRUE(setParameterFromText(*plugin, "/Morvantine/Stop_Time", "7")); // a quarter note
        EXPECT_TRUE(setParameterFromText(*plugin, "/Morvantine/Tape_Stop", "1"));
        FixedTempoPlayHead head;
        head.bpm = bpm;
        plugin->setPlayHead(&head);
        plugin->prepareToPlay(rate, 512);
        auto out = renderThrough(*plugin, tone, 512);
        plugin->releaseResources();
        return out;
    };
    const auto fast = render(240.0);
    const auto slow = render(60.0);
    EXPECT_LT(rms(fast, rate, 0.45, 0.6), 0.01f);
    EXPECT_GT(rms(slow, rate, 0.45, 0.6), 0.02f);
}
