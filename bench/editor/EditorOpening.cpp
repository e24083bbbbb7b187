/*
 * Opens a plug-in editor in a bare window, then lets a benchmark time its first paint by polling
 * screen samples under that window while the host's message loop runs, read the process's memory,
 * and print each figure; closeEditor must undo openEditor in its own order. useScratchFolders
 * redirects the XDG and temporary folders for whatever reads them after it.
 */
#include "EditorOpening.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "PluginHost.h"

Opening openEditor(juce::AudioPluginInstance& plugin, juce::Point<int> topLeft)
{
    Opening o;
    o.editor.reset(plugin.createEditorIfNeeded());
    o.window = std::make_unique<juce::DocumentWindow>("Morvantine", juce::Colours::black, 0);
    o.window->setUsingNativeTitleBar(false);
    o.window->setTitleBarHeight(0);
    // The window sizes itself to the editor but does not own it; Opening keeps ownership.
    o.window->setContentNonOwned(o.editor.get(), true);
    o.window->setTopLeftPosition(topLeft);
    o.window->setVisible(true);
    return o;
}

void closeEditor(Opening& o)
{
    // Detach first, then destroy the editor before the window, so the window never holds a deleted
    // component.
    o.window->clearContentComponent();
    o.editor.reset();
    o.window.reset();
}

double memoryMb(int pid, const char* key)
{
    // A process may end while it is read: stdio reports that as the end.
    auto* rollup = std::fopen(("/proc/" + std::to_string(pid) + "/smaps_rollup").c_str(), "r");
    if (rollup == nullptr)
        return 0;
    const auto keyLength = std::strlen(key);
    char line[256];
    double mb = 0;
    while (std::fgets(line, sizeof line, rollup) != nullptr)
        if (std::strncmp(line, key, keyLength) == 0)
        {
            // Values are in kB: "Rss:  20480 kB" gives 20.0; a missing key or file gives 0.
            mb = std::atof(line + keyLength) / 1024.0;
            break;
        }
    std::fclose(rollup);
    return mb;
}

ScreenSamples grab(juce::Rectangle<int> area)
{
    ScreenSamples samples;
    sampleScreen(area.getX(), area.getY(), area.getWidth(), area.getHeight(), sampleStep, samples);
    return samples;
}

bool looksPainted(const ScreenSamples& samples)
{
    // More than 64 distinct colours; an empty sample set, as after a failed grab, is never
    // painted.
    return std::set<std::uint32_t>(samples.pixels.begin(), samples.pixels.end()).size() > 64;
}

double secondsUntil(const std::function<bool()>& test, double timeoutSeconds)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        // Tested before the deadline check, so a test that holds at the timeout still counts.
        if (test())
            return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        if (juce::Time::getMillisecondCounterHiRes() - start > timeoutSeconds * 1000.0)
            return -1;
        PluginHost::pump(10);
    }
}

void print(const std::string& name, double value)
{
    std::printf("%s %.3f\n", name.c_str(), value);
    std::fflush(stdout);
}

juce::File useScratchFolders(const char* prefix)
{
    auto folderTemplate = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp fills in the X's in place; on failure an empty File is returned.
    if (::mkdtemp(folderTemplate.data()) == nullptr)
        return {};
    const juce::File scratch(folderTemplate);
    for (const auto& [variable, child] : { std::pair { "XDG_CACHE_HOME", "cache" }, std::pair { "XDG_DATA_HOME", "data" },
                                           std::pair { "XDG_CONFIG_HOME", "config" }, std::pair { "TMPDIR", "tmp" } })
    {
        scratch.getChildFile(child).createDirectory();
        ::setenv(variable, scratch.getChildFile(child).getFullPathName().toRawUTF8(), 1);
    }
    return scratch;
}
