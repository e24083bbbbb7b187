/*
 * Runs a loud stereo sine through a latched tape stop at 384 kHz and hands Stop_Curve NaN through
 * the VST3 path for one block. It then checks that channel 0 stays finite and never sits at
 * exactly -4.
 */
#include <cmath>
#include <limits>

#include "HostFixture.h"

// A host that hands a parameter NaN, through the real VST3 path, once left
// the output at the clamp's -4 and the tape stop dead.
TEST_F(HostTest, NaNParameterFromTheHostLeavesTheOutputAlone)
{
    constexpr double rate = 384000.0;
    constexpr int block = 512;
    auto plugin = load(rate, block);
    ASSERT_NE(plugin, nullptr);
    const auto setPlain = [&](const char* name, const juce::String& text)
    {
        auto* parameter = findParameter(*plugin, name);
        parameter->setValueNotifyingHost(parameter->getValueForText(text));
    };
    setPlain("/Morvantine/Latch", "1");
    setPlain("/Morvantine/Tape_Stop", "1");
    setPlain("/Morvantine/Stop_Curve", "0");
    // Values go in as display text through getValueForText, so they are in the parameter's own
    // units (here -24 for the input gain) rather than normalised 0 to 1.
    setPlain("/Morvantine/Input_Gain", "-24");
    setPlain("/Morvantine/Volume", "0.39");
    plugin->prepareToPlay(rate, block);

    auto* stopCurve = findParameter(*plugin, "/Morvantine/Stop_Curve");
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, block);
    int atClamp = 0;
    for (int b = 0; b < 120; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, 4.0f * std::sin(0.013f * float(b * block + i) + float(c)));
        // Block 66 is processed with NaN already set, and block 67 with the curve back at 0, so
        // exactly one block sees NaN.
        if (b == 66)
            stopCurve->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
        if (b == 67)
            stopCurve->setValueNotifyingHost(0.0f);
        plugin->processBlock(buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i))) << b << " " << i;
            // Counts only samples exactly equal to -4.0f.
            atClamp += buffer.getSample(0, i) == -4.0f ? 1 : 0;
        }
    }
    plugin->releaseResources();
    EXPECT_EQ(atClamp, 0);
}
