// The editor as a user meets it, through the built bundle and the real web
// engine on the current X display: time from opening to a complete faceplate
// (first and later openings in this process), frames of another colour before
// it, CPU of the editor's processes while the first splash animates and idle
// (shown and hidden; shown also by what the faceplate's cat is doing), memory
// of the web processes, and the time to a complete picture after a resize.
// Prints one "name value" line per figure; scripts/bench-editor.sh runs it
// several times and prints min and median.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "EditorOpening.h"
#include "PageInspector.h"
#include "PluginHost.h"
#include "ProcessTable.h"

namespace
{
double whiteFraction(const ScreenSamples& samples)
{
    if (samples.pixels.empty())
        return 0;
    std::size_t white = 0;
    for (auto p : samples.pixels)
        white += ((p >> 16) & 0xff) > 0xf0 && ((p >> 8) & 0xff) > 0xf0 && (p & 0xff) > 0xf0 ? 1 : 0;
    return double(white) / double(samples.pixels.size());
}

double similarity(const ScreenSamples& a, const ScreenSamples& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0;
    std::size_t same = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        same += a.pixels[i] == b.pixels[i] ? 1 : 0;
    return double(same) / double(a.pixels.size());
}

// CPU of the editor's processes, in % of one core, while the loop runs idle.
void measureIdle(const char* label, double seconds)
{
    const auto webBefore = cpuOf(descendants());
    const auto hostBefore = ownCpuSeconds();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    PluginHost::pump(int(seconds * 1000));
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const auto web = (cpuOf(descendants()) - webBefore) / elapsed * 100.0;
    const auto host = (ownCpuSeconds() - hostBefore) / elapsed * 100.0;
    print(std::string("idle_cpu_") + label + "_web_pct", web);
    print(std::string("idle_cpu_") + label + "_host_pct", host);
}

// The shown figure by what the faceplate's cat is doing, set through the
// engine's remote inspector (served on `port`): running on its own, idling,
// walking, and held still (nothing on the page changes). A connected
// inspector costs a little itself, so these come from an opening of their
// own, after the plain figures.
void measureCatModes(juce::AudioPluginInstance& plugin, int port)
{
    auto o = openEditor(plugin);
    // The page loads while the host's loop runs; connecting does not run it.
    PluginHost::pump(3000);
    PageInspector page(port);
    if (page.connect("morvantine://app/", 15000))
    {
        secondsUntil([&] { return bool(page.evaluate("document.getElementById('loading') === null").value_or(false)); },
                     15);
        PluginHost::pump(1000);
        const std::pair<const char*, const char*> modes[] = {
            { "cat_auto", "window.buddy.auto(); true" },
            { "cat_idling", "window.buddy.idle(); true" },
            { "cat_walking", "window.buddy.walk(); true" },
            { "cat_still", "window.buddy.idle(); window.buddy.fps(0); true" },
        };
        for (const auto& [label, script] : modes)
        {
            page.evaluate(script);
            PluginHost::pump(500);
            measureIdle(label, 10);
        }
    }
    else
        std::fprintf(stderr, "editor_bench: no inspectable faceplate on port %d\n", port);
    closeEditor(o);
}

// Seconds to a complete faceplate, and whether a mostly white frame came first.
double timeToPicture(Opening& o, const char* name)
{
    bool sawWhite = false;
    const auto seconds = secondsUntil(
        [&] {
            const auto samples = grab(o.editor->getScreenBounds());
            sawWhite = sawWhite || whiteFraction(samples) > 0.5;
            return looksPainted(samples);
        },
        30);
    print(name, seconds);
    print(std::string(name) + "_white_frame", sawWhite ? 1 : 0);
    return seconds;
}
} // namespace

int main(int argc, char** argv)
{
    const int laterOpenings = argc > 1 ? std::atoi(argv[1]) : 3;
    installXErrorHandler();

    const auto scratch = useScratchFolders("mvt-editor-bench");
    // Served from the start, but nothing connects before the last opening.
    const int inspectorPort = PageInspector::findFreePort();
    ::setenv("WEBKIT_INSPECTOR_HTTP_SERVER", ("127.0.0.1:" + std::to_string(inspectorPort)).c_str(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        PluginHost host;
        juce::String error;
        // Another bundle (an earlier build, say) may be named to compare with.
        const auto* bundle = std::getenv("MVT_EDITOR_BENCH_BUNDLE");
        auto plugin = host.load(bundle != nullptr ? bundle : MVT_BUNDLE_PATH, 48000.0, 512, error);
        if (plugin == nullptr)
        {
            std::fprintf(stderr, "%s\n", error.toRawUTF8());
            return 1;
        }
        plugin->prepareToPlay(48000.0, 512);

        // The host's own loop, for the host figures below to be read against.
        measureIdle("no_editor", 3);

        {
            const auto before = juce::Time::getMillisecondCounterHiRes();
            auto o = openEditor(*plugin);
            print("open_call_ms", juce::Time::getMillisecondCounterHiRes() - before);
            timeToPicture(o, "open_first_s");

            // The first opening's splash animates for 4.7 s from the first
            // picture: its own figure, not the idle one.
            PluginHost::pump(500);
            measureIdle("splash", 3);
            PluginHost::pump(2500);
            // A pause to look at the open editor with other tools.
            if (const auto* hold = std::getenv("MVT_EDITOR_BENCH_HOLD_S"))
                PluginHost::pump(std::atoi(hold) * 1000);
            // Long enough to take in both of the cat's modes (idle 4-10 s, walking 1-4 s).
            measureIdle("shown", 20);

            double webRss = 0, webPss = 0;
            for (const auto& [pid, info] : descendants())
                if (info.name.rfind("WebKitWebProces", 0) == 0)
                {
                    webRss += memoryMb(pid, "Rss:");
                    webPss += memoryMb(pid, "Pss:");
                }
            print("web_process_rss_mb", webRss);
            print("web_process_pss_mb", webPss);

            o.window->setVisible(false);
            PluginHost::pump(500);
            measureIdle("hidden", 5);
            o.window->setVisible(true);
            PluginHost::pump(1000);

            // A resize: complete from the first frame that looks as the
            // picture does once settled (3 s later), larger and back again.
            for (const auto& [name, width, height] : { std::tuple { "resize_grow_s", 1720, 960 },
                                                       std::tuple { "resize_shrink_s", 1376, 768 } })
            {
                std::vector<std::pair<double, ScreenSamples>> frames;
                const auto start = juce::Time::getMillisecondCounterHiRes();
                o.editor->setSize(width, height);
                secondsUntil(
                    [&] {
                        frames.emplace_back((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0,
                                            grab(o.editor->getScreenBounds().withSize(width, height)));
                        return frames.back().first > 3.0;
                    },
                    5);
                double complete = -1;
                for (const auto& frame : frames)
                    if (looksPainted(frame.second) && similarity(frame.second, frames.back().second) > 0.9)
                    {
                        complete = frame.first;
                        break;
                    }
                print(name, complete);
            }

            closeEditor(o);
        }

        for (int i = 0; i < laterOpenings; ++i)
        {
            PluginHost::pump(300);
            auto o = openEditor(*plugin);
            timeToPicture(o, "open_later_s");
            closeEditor(o);
        }

        measureCatModes(*plugin, inspectorPort);

        PluginHost::pump(2000);
        int left = 0, zombies = 0;
        for (const auto& [pid, info] : descendants())
        {
            ++left;
            zombies += info.state == 'Z' ? 1 : 0;
        }
        print("processes_left_after_close", left);
        print("zombies_after_close", zombies);
        plugin->releaseResources();
    }

    scratch.deleteRecursively();
    return 0;
}
