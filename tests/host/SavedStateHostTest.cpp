// The saved state through the real VST3 host: the host wraps our block in its
// own state data, and a fresh instance gets it back the way a project loads.
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "HostFixture.h"

namespace
{
constexpr const char* tapeStop = "/Morvantine/Tape_Stop";
constexpr const char* stretchOn = "/Morvantine/Stretch_On";

bool isOurs(juce::AudioProcessorParameter& parameter)
{
    return parameter.getName(1024).startsWith("/Morvantine/");
}

class SavedStateHostTest : public HostTest
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TMPDIR"))
            previousTmpDir = old;
        folder.createDirectory();
        ::setenv("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previousTmpDir.has_value())
            ::setenv("TMPDIR", previousTmpDir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        folder.deleteRecursively();
    }

    juce::String lastStateLine() const
    {
        juce::StringArray lines;
        lines.addLines(folder.getChildFile("Thessalind_Morvantine").getChildFile("host.log").loadFileAsString());
        for (int i = lines.size(); --i >= 0;)
            if (lines[i].startsWith("[STATE] "))
                return lines[i];
        return {};
    }

    // The plug-in's own block inside the host's state: the host keeps the
    // module's state base64-encoded, and JUCE's wrapper appends its private
    // data after our block.
    static juce::MemoryBlock ownBlock(const juce::MemoryBlock& hostState)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), int(hostState.getSize()));
        juce::MemoryBlock component;
        if (xml == nullptr || xml->getChildByName("IComponent") == nullptr
            || ! component.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText())
            || component.getSize() < 8 || std::memcmp(component.getData(), "VC2!", 4) != 0)
        {
            ADD_FAILURE() << "no state block of ours in the host's state";
            return {};
        }
        const auto size = juce::ByteOrder::littleEndianInt(static_cast<const char*>(component.getData()) + 4) + 9;
        EXPECT_GT(component.getSize(), size) << "JUCE's private data follows our block";
        return juce::MemoryBlock(component.getData(), juce::jmin(size_t(size), component.getSize()));
    }

    // Every parameter's plain value as the module itself saves it.
    static std::map<juce::String, juce::String> savedValues(juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation(hostState);
        const auto block = ownBlock(hostState);
        std::map<juce::String, juce::String> values;
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), int(block.getSize())))
            for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
                values[child->getStringAttribute("id")] = child->getStringAttribute("value");
        return values;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
    {
        auto plugin = load();
        if (plugin != nullptr)
            plugin->prepareToPlay(48000.0, 512);
        return plugin;
    }

    static void settle(juce::AudioPluginInstance& plugin)
    {
        // Parameter changes from the host side reach the module with a block.
        renderThrough(plugin, makeDemoSignal(48000.0, 0.05), 512);
        PluginHost::pump();
    }

    juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("mvt-state-host", "");
    std::optional<std::string> previousTmpDir;
};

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
    const juce::MemoryBlock junk("not a Morvantine state at all", 29);
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(junk.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(state, hostState);

    fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
    PluginHost::pump();
    EXPECT_EQ(lastStateLine(), "[STATE] ignored: not a Morvantine state (29 bytes)");
    EXPECT_FLOAT_EQ(findParameter(*fresh, "/Morvantine/Volume")->getValue(), 0.3f);
}
} // namespace
