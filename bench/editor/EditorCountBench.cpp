// Editors of several plug-in instances shown at once in one host process, as
// in a session with a window open per track: seconds from opening each one to
// its complete faceplate, then, with all of them shown and idle, the CPU of
// the editor's processes and their summed resident and proportional memory
// (by kind: helper, web process, network process), and after closing them
// how long until none of those processes is left.
// Each editor opens a pause after the one before it is complete: a musician
// opening windows one by one (1 s, the default), or 0 for all at once, as a
// host restoring a session may (its figures then say "back_to_back").
// Prints one "editorsN_name value" line per figure.
//   editor_count_bench N [pause seconds]
// on a screen that holds N editors of 1376 x 768 four to a row.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "EditorOpening.h"
#include "PluginHost.h"
#include "ProcessTable.h"

namespace
{
const char* kindOf(const std::string& name)
{
    // /proc truncates names to 15 characters.
    if (name.rfind("WebKitWebProces", 0) == 0)
        return "web";
    if (name.rfind("WebKitNetworkPr", 0) == 0)
        return "network";
    return "helper";
}
} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const double pauseSeconds = argc > 2 ? std::max(0.0, std::atof(argv[2])) : 1.0;
    const auto prefix = "editors" + std::to_string(count) + "_";
    const auto laterOpening = pauseSeconds > 0 ? "open_later_s" : "open_later_back_to_back_s";
    installXErrorHandler();
    const auto scratch = useScratchFolders("mvt-editor-count-bench");

    {
        juce::ScopedJuceInitialiser_GUI juce;
        PluginHost host;
        const auto* bundle = std::getenv("MVT_EDITOR_BENCH_BUNDLE");
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
        for (int i = 0; i < count; ++i)
        {
            juce::String error;
            auto plugin = host.load(bundle != nullptr ? bundle : MVT_BUNDLE_PATH, 48000.0, 512, error);
            if (plugin == nullptr)
            {
                std::fprintf(stderr, "%s\n", error.toRawUTF8());
                return 1;
            }
            plugin->prepareToPlay(48000.0, 512);
            plugins.push_back(std::move(plugin));
        }

        // Side by side, four to a row, none covering another: the screen must
        // hold them (more than 5504 x 1536 for eight).
        std::vector<Opening> openings;
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                PluginHost::pump(int(pauseSeconds * 1000));
            openings.push_back(openEditor(*plugins[size_t(i)], { 1376 * (i % 4), 768 * (i / 4) }));
            auto& editor = *openings.back().editor;
            const auto seconds = secondsUntil([&] { return looksPainted(grab(editor.getScreenBounds())); }, 30);
            print(prefix + (i == 0 ? "open_first_s" : laterOpening), seconds);
        }

        // The first opening's splash animates for 4.7 s.
        PluginHost::pump(6000);
        const auto webBefore = cpuOf(descendants());
        const auto hostBefore = ownCpuSeconds();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        PluginHost::pump(10000);
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        print(prefix + "idle_cpu_web_pct", (cpuOf(descendants()) - webBefore) / elapsed * 100.0);
        print(prefix + "idle_cpu_host_pct", (ownCpuSeconds() - hostBefore) / elapsed * 100.0);

        std::map<std::string, std::pair<double, double>> byKind;
        std::map<std::string, int> processes;
        double rss = 0, pss = 0;
        for (const auto& [pid, info] : descendants())
        {
            const auto* kind = kindOf(info.name);
            const auto r = memoryMb(pid, "Rss:");
            const auto p = memoryMb(pid, "Pss:");
            rss += r;
            pss += p;
            byKind[kind].first += r;
            byKind[kind].second += p;
            ++processes[kind];
        }
        print(prefix + "rss_mb", rss);
        print(prefix + "pss_mb", pss);
        for (const auto* kind : { "helper", "web", "network" })
        {
            print(prefix + kind + "_processes", processes[kind]);
            print(prefix + kind + "_pss_mb", byKind[kind].second);
        }

        for (auto& o : openings)
            closeEditor(o);
        const auto left = secondsUntil([] { return descendants().empty(); }, 20);
        print(prefix + "seconds_to_no_process", left);
        for (auto& plugin : plugins)
            plugin->releaseResources();
    }

    scratch.deleteRecursively();
    return 0;
}
