#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "HostFixture.h"

// Saved-state tests through the real host: each test gets its own log folder
// (through TMPDIR) and reads the module's "[STATE] " lines from it.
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

    // The module's whole state inside the host's state: the host keeps it
    // base64-encoded, as JUCE's wrapper gave it (our block, then its own
    // private data).
    static juce::MemoryBlock componentOf(const juce::MemoryBlock& hostState)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), int(hostState.getSize()));
        juce::MemoryBlock component;
        if (xml == nullptr || xml->getChildByName("IComponent") == nullptr
            || ! component.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText()))
            ADD_FAILURE() << "no module state in the host's state";
        return component;
    }

    // What a project file holds around a module state.
    static juce::MemoryBlock hostStateWith(const juce::MemoryBlock& component)
    {
        juce::XmlElement state("VST3PluginState");
        state.createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary(state, hostState);
        return hostState;
    }

    // The plug-in's own block inside the host's state: JUCE's wrapper appends
    // its private data after our block.
    static juce::MemoryBlock ownBlock(const juce::MemoryBlock& hostState)
    {
        const auto component = componentOf(hostState);
        if (component.getSize() < 8 || std::memcmp(component.getData(), "VC2!", 4) != 0)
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
