// The saved state through the real VST3 host: the host wraps our block in its
// own state data, and a fresh instance gets it back the way a project loads.
#include "StateHostFixture.h"

namespace
{
constexpr const char* tapeStop = "/Morvantine/Tape_Stop";
constexpr const char* stretchOn = "/Morvantine/Stretch_On";

bool isOurs(juce::AudioProcessorParameter& parameter)
{
    return parameter.getName(1024).startsWith("/Morvantine/");
}

TEST_F(SavedStateHostTest, FreshInstanceGetsAllThirtyValuesBack)
{
    auto source = loadPrepared();
    ASSERT_NE(source, nullptr);
    for (auto* parameter : source->getParameters())
    {
        const auto name = parameter->getName(1024);
        if (isOurs(*parameter) && name != tapeStop && name != stretchOn)
            parameter->setValueNotifyingHost(parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
    }
    settle(*source);
    const auto saved = savedValues(*source);
    ASSERT_EQ(saved.size(), 30u);

    juce::MemoryBlock hostState;
    source->getStateInformation(hostState);
    const auto block = ownBlock(hostState);

    auto fresh = loadPrepared();
    ASSERT_NE(fresh, nullptr);
    const auto defaults = savedValues(*fresh);
    fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
    PluginHost::pump();

    EXPECT_EQ(lastStateLine(),
              "[STATE] restored v1 state (" + juce::String(int(block.getSize())) + " bytes): 30 params by ID");
    EXPECT_EQ(savedValues(*fresh), saved);
    int moved = 0;
    for (const auto& [id, value] : saved)
        moved += defaults.at(id) != value ? 1 : 0;
    EXPECT_EQ(moved, 28) << "every parameter but the two momentary ones left its default";

    // The host's own view of the parameters follows the restore as well.
    EXPECT_FLOAT_EQ(findParameter(*fresh, "/Morvantine/Volume")->getValue(),
                    findParameter(*source, "/Morvantine/Volume")->getValue());
}

TEST_F(SavedStateHostTest, HeldControlsComeBackReleased)
{
    auto source = loadPrepared();
    ASSERT_NE(source, nullptr);
    findParameter(*source, tapeStop)->setValueNotifyingHost(1.0f);
    findParameter(*source, stretchOn)->setValueNotifyingHost(1.0f);
    settle(*source);

    juce::MemoryBlock hostState;
    source->getStateInformation(hostState);

    auto fresh = loadPrepared();
    ASSERT_NE(fresh, nullptr);
    findParameter(*fresh, "/Morvantine/Volume")->setValueNotifyingHost(0.1f);
    settle(*fresh);
    fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
    PluginHost::pump();

    EXPECT_EQ(lastStateLine(), "[STATE] restored v1 state (" + juce::String(int(ownBlock(hostState).getSize()))
                                   + " bytes): 30 params by ID");
    EXPECT_EQ(findParameter(*fresh, tapeStop)->getValue(), 0.0f);
    EXPECT_EQ(findParameter(*fresh, stretchOn)->getValue(), 0.0f);
    EXPECT_EQ(findParameter(*fresh, "/Morvantine/Volume")->getValue(),
              findParameter(*source, "/Morvantine/Volume")->getValue());
}

TEST_F(SavedStateHostTest, RestoredMuteSilencesTheFollowingBlocks)
{
    auto source = loadPrepared();
    ASSERT_NE(source, nullptr);
    findParameter(*source, "/Morvantine/Mute")->setValueNotifyingHost(1.0f);
    settle(*source);
    juce::MemoryBlock hostState;
    source->getStateInformation(hostState);

    auto fresh = loadPrepared();
    ASSERT_NE(fresh, nullptr);
    const auto input = makeDemoSignal(48000.0, 1.0);
    const auto before = renderThrough(*fresh, input, 512);
    ASSERT_GT(before.getMagnitude(0, 0, before.getNumSamples()), 0.01f);

    fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
    const auto after = renderThrough(*fresh, input, 512);
    // The core glides into the mute with a time constant of 1000 samples;
    // three quarters of a second later nothing is left.
    EXPECT_LT(after.getMagnitude(0, 36000, 12000), 1.0e-6f);
    EXPECT_LT(after.getMagnitude(1, 36000, 12000), 1.0e-6f);
}

TEST_F(SavedStateHostTest, HostStateWithoutOurBlockIsIgnoredWithItsSize)
{
    auto fresh = loadPrepared();
    ASSERT_NE(fresh, nullptr);
    findParameter(*fresh, "/Morvantine/Volume")->setValueNotifyingHost(0.3f);
    settle(*fresh);

    // What an edited project could hold: the host's framing around junk.
    const auto hostState = hostStateWith(juce::MemoryBlock("not a Morvantine state at all", 29));
    fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
    PluginHost::pump();
    EXPECT_EQ(lastStateLine(), "[STATE] ignored: not a Morvantine state (29 bytes)");
    EXPECT_FLOAT_EQ(findParameter(*fresh, "/Morvantine/Volume")->getValue(), 0.3f);
}

// A host may leave a switch between its values (pluginval sets a raw 0.49); a
// restore must leave it reading exactly what the state holds, also when that
// equals what the raw value already meant.
TEST_F(SavedStateHostTest, SwitchesReadExactlyTheRestoredValue)
{
    struct Switch
    {
        const char* id;
        float restored;
    };
    const Switch switches[] = { { "/Morvantine/Latch", 1.0f },   { "/Morvantine/Loop", 0.0f },
                                { "/Morvantine/Mute", 1.0f },    { "/Morvantine/Stretch_Latch", 0.0f },
                                { stretchOn, 0.0f },             { "/Morvantine/Sync_Stretch", 1.0f },
                                { tapeStop, 0.0f } };

    auto source = loadPrepared();
    ASSERT_NE(source, nullptr);
    for (const auto& s : switches)
        findParameter(*source, s.id)->setValueNotifyingHost(s.restored);
    settle(*source);
    juce::MemoryBlock hostState;
    source->getStateInformation(hostState);

    auto fresh = loadPrepared();
    ASSERT_NE(fresh, nullptr);
    for (const auto& s : switches)
        findParameter(*fresh, s.id)->setValueNotifyingHost(s.restored > 0.5f ? 0.51f : 0.49f);
    settle(*fresh);
    fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
    PluginHost::pump();

    for (const auto& s : switches)
        EXPECT_EQ(findParameter(*fresh, s.id)->getValue(), s.restored) << s.id;
}
} // namespace
