// The faceplate through the built VST3 bundle, JUCE's VST3 hosting code and
// the real web engine: what a user of a DAW sees, checked from both ends
// (the host's parameters and the page's own state), and the trace file.

#include <signal.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "PageInspector.h"
#include "PluginHost.h"
#include "ProcessTable.h"
#include "XInput.h"

void installXErrorHandler();

namespace
{
const juce::String volumePath = "/Morvantine/Volume";
const juce::String tapeStopPath = "/Morvantine/Tape_Stop";
const juce::String pageRoot = "morvantine://app/";

int inspectorPort = 0;
juce::File scratchFolder;

// Host-side record of what the plug-in reported for its parameters, in
// order; each event is the parameter's tag followed by "begin", "end" or the
// normalised value.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    HostRecorder(std::vector<std::pair<juce::AudioProcessorParameter*, juce::String>> watchedWithTags)
        : watched(std::move(watchedWithTags))
    {
        for (auto& [parameter, tag] : watched)
            parameter->addListener(this);
    }
    ~HostRecorder() override
    {
        for (auto& [parameter, tag] : watched)
            parameter->removeListener(this);
    }

    void parameterValueChanged(int index, float value) override { add(index, "value " + juce::String(value, 2)); }
    void parameterGestureChanged(int index, bool starting) override { add(index, starting ? "begin" : "end"); }
    std::vector<juce::String> take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(events, {});
    }
    bool contains(const juce::String& event)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    std::vector<std::pair<juce::AudioProcessorParameter*, juce::String>> watched;
    std::mutex mutex;
    std::vector<juce::String> events;

private:
    void add(int index, const juce::String& what)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (auto& [parameter, tag] : watched)
            if (parameter->getParameterIndex() == index)
                events.push_back(tag + " " + what);
    }
};

// Lines written by the most recent editor (the host makes and drops one view
// before the real one), without the editor prefix.
juce::StringArray lastEditorTrace()
{
    const auto file = scratchFolder.getChildFile("tmp/Thessalind_Morvantine/ui_trace.log");
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines(file.loadFileAsString()))
    {
        if (! line.startsWith("[ed "))
            continue;
        const auto text = line.fromFirstOccurrenceOf("] ", false, false);
        if (text.startsWith("[EDITOR]"))
            lines.clear();
        lines.add(text);
    }
    return lines;
}

int countStartingWith(const juce::StringArray& lines, const juce::String& prefix)
{
    int n = 0;
    for (const auto& line : lines)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

// Runs the host's message loop until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        PluginHost::pump(20);
    }
    return true;
}

bool saveScreenshot(const juce::File& target)
{
    target.getParentDirectory().createDirectory();
    target.deleteFile();
    juce::ChildProcess import;
    if (! import.start(juce::StringArray { "import", "-window", "root", target.getFullPathName() }))
        return false;
    import.waitForProcessToFinish(20000);
    return target.getSize() > 0;
}

// True when the area has the many colours of a drawn faceplate, not the
// flat fill of a web view that has not painted yet.
bool looksPainted(const juce::File& screenshot, juce::Rectangle<int> area)
{
    const auto image = juce::ImageFileFormat::loadFrom(screenshot);
    if (! image.isValid())
        return false;
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom(); y += 16)
        for (int x = area.getX(); x < area.getRight(); x += 16)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return colours.size() > 64;
}

// CPU of the editor's processes while the host idles, in % of one core.
double idleCpuPercent(int milliseconds)
{
    const auto cpu = [] { return cpuOf(descendants()); };
    const auto before = cpu();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    PluginHost::pump(milliseconds);
    return (cpu() - before) / ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0) * 100.0;
}

int countInTrace(const juce::String& tag)
{
    const auto file = scratchFolder.getChildFile("tmp/Thessalind_Morvantine/ui_trace.log");
    int n = 0;
    for (const auto& line : juce::StringArray::fromLines(file.loadFileAsString()))
        n += line.startsWith("[ed ") && line.fromFirstOccurrenceOf("] ", false, false).startsWith(tag) ? 1 : 0;
    return n;
}

// The editor's processes by name as /proc gives it (15 characters at most).
std::vector<int> processesNamed(const std::string& name)
{
    std::vector<int> found;
    for (const auto& [pid, info] : descendants())
        if (info.name == name)
            found.push_back(pid);
    return found;
}

// An editor in a window of its own, as a host shows it.
struct ShownEditor
{
    ShownEditor(juce::AudioPluginInstance& plugin, juce::Point<int> topLeft)
        : editor(plugin.createEditorIfNeeded()), window("Morvantine", juce::Colours::black, 0)
    {
        window.setContentNonOwned(editor.get(), true);
        window.setTopLeftPosition(topLeft);
        window.setVisible(true);
    }
    ~ShownEditor() { window.clearContentComponent(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::DocumentWindow window;
};

int zombies()
{
    int n = 0;
    for (const auto& entry : descendants())
        n += entry.second.state == 'Z' ? 1 : 0;
    return n;
}
} // namespace

TEST(EditorEndToEnd, FaceplateRoundTripsBetweenHostAndPage)
{
    PluginHost host;
    juce::String error;
    auto plugin = host.load(MVT_BUNDLE_PATH, 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->prepareToPlay(48000.0, 512);

    auto* volume = findParameter(*plugin, volumePath);
    auto* tapeStop = findParameter(*plugin, tapeStopPath);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(tapeStop, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 1376);
    EXPECT_EQ(editor->getHeight(), 768);
    juce::DocumentWindow window("Morvantine", juce::Colours::black, 0);
    window.setContentNonOwned(editor.get(), true);
    window.setTopLeftPosition(0, 0);
    window.setVisible(true);

    // Opening: the page is loaded once, served, and answers "uiReady" with the full sync.
    ASSERT_TRUE(pumpUntil([] { return countStartingWith(lastEditorTrace(), "[PROBE]") > 0; }, 30000))
        << lastEditorTrace().joinIntoString("\n");
    {
        const auto lines = lastEditorTrace();
        EXPECT_TRUE(lines[0].startsWith("[EDITOR] constructed; WebView2 runtime ")) << lines[0];
        EXPECT_FALSE(lines[0].contains("not installed")) << lines[0];
        EXPECT_EQ(lines.indexOf("[PAGE] load #1 " + pageRoot), 1);
        EXPECT_EQ(countStartingWith(lines, "[PAGE]"), 1);
        EXPECT_EQ(countStartingWith(lines, "[ResourceRequest]"), 1);
        EXPECT_TRUE(lines.contains("[ResourceRequest] /"));
        EXPECT_TRUE(lines.contains("[UI READY] full state sync sent (29 params; BPM host-only), build info "
                                   + juce::String::fromUTF8("v2.7.9 \xc2\xb7 DSP c8d7f97c \xc2\xb7 build 20261017220652")
                                   + ", splash plays (first open)"))
            << lines.joinIntoString("\n");
        const auto probe = lines[lines.size() - 1];
        EXPECT_TRUE(probe.matchesWildcard("[PROBE] data-param controls in the mounted page: * unique / * elements", false))
            << probe;
    }

    PageInspector page(inspectorPort);
    ASSERT_TRUE(page.connect(pageRoot, 10000)) << "no inspectable faceplate on port " << inspectorPort;
    {
        const auto pushed = page.evaluate("window.__trace().filter(function(r){return r[1]==='host>ui';}).length");
        ASSERT_TRUE(pushed.has_value());
        EXPECT_EQ(int(*pushed), 29);
        EXPECT_EQ(page.evaluate("window.__trace().some(function(r){return r[2]==='/Morvantine/BPM';})").value_or(true),
                  juce::var(false));
        EXPECT_EQ(page.evaluate("document.getElementById('build').textContent").value_or("").toString(),
                  juce::String::fromUTF8("v2.7.9 \xc2\xb7 DSP c8d7f97c \xc2\xb7 build 20261017220652"));
    }

    // A drag on the page (a run of values) moves the host's parameter inside
    // one gesture, which ends once the page is quiet, and is not echoed.
    {
        HostRecorder recorder({ { volume, "vol" } });
        ASSERT_TRUE(page.evaluate("[0.21, 0.22, 0.23, 0.24, 0.25].forEach(function(v){window.onParamChange('"
                                  + volumePath + "', v);}); true")
                        .has_value());
        ASSERT_TRUE(pumpUntil([&] { return std::abs(volume->getValue() - 0.25f) < 1e-6f; }, 3000))
            << volume->getValue();
        ASSERT_TRUE(pumpUntil([&] { return lastEditorTrace().contains("[UI->DSP] path=/Morvantine/Volume value=0.2500"); },
                              3000));
        ASSERT_TRUE(pumpUntil([&] { return recorder.contains("vol end"); }, 3000));
        PluginHost::pump(200);
        EXPECT_EQ(recorder.take(), (std::vector<juce::String> { "vol begin", "vol value 0.21", "vol value 0.22",
                                                                "vol value 0.23", "vol value 0.24", "vol value 0.25",
                                                                "vol end" }));
        EXPECT_EQ(countStartingWith(lastEditorTrace(), "[DSP->UI] path=/Morvantine/Volume"), 0);
    }

    // A value for another parameter ends the run at once.
    {
        auto* drive = findParameter(*plugin, "/Morvantine/Tape_Drive");
        ASSERT_NE(drive, nullptr);
        HostRecorder recorder({ { volume, "vol" }, { drive, "drive" } });
        ASSERT_TRUE(page.evaluate("window.onParamChange('" + volumePath
                                  + "', 0.3); window.onParamChange('/Morvantine/Tape_Drive', 0.6); true")
                        .has_value());
        ASSERT_TRUE(pumpUntil([&] { return recorder.contains("drive end"); }, 3000));
        EXPECT_EQ(recorder.take(), (std::vector<juce::String> { "vol begin", "vol value 0.30", "vol end", "drive begin",
                                                                "drive value 0.60", "drive end" }));
    }

    // Host automation reaches the page within a few timer ticks.
    {
        const auto started = juce::Time::getMillisecondCounter();
        volume->setValueNotifyingHost(0.5f);
        ASSERT_TRUE(pumpUntil([&] { return double(page.evaluate("window.getParam('" + volumePath + "')").value_or(-1.0)) == 0.5; },
                              3000));
        EXPECT_LT(juce::Time::getMillisecondCounter() - started, 500u);
        EXPECT_TRUE(lastEditorTrace().contains("[DSP->UI] path=/Morvantine/Volume value=0.5000"));
    }

    // Audio through the plug-in lights the page's meter; silence before it leaves it dark.
    const juce::String litHearts = "document.querySelectorAll('#hearts .lit').length";
    ASSERT_TRUE(pumpUntil([&] { return int(page.evaluate(litHearts).value_or(-1)) == 0; }, 3000));
    renderThrough(*plugin, makeDemoSignal(48000.0, 0.5), 512);
    ASSERT_TRUE(pumpUntil([&] { return int(page.evaluate(litHearts).value_or(0)) > 0; }, 3000));

    // The engine paints its first frame some seconds after the page is ready.
    const auto shot = juce::File(MVT_ARTIFACT_DIR).getChildFile("editor-open.png");
    const auto editorArea = editor->getScreenBounds();
    EXPECT_TRUE(pumpUntil([&] { return saveScreenshot(shot) && looksPainted(shot, editorArea); }, 30000))
        << shot.getFullPathName();

    // Closing in the middle of a drag ends its gesture at once, and closing
    // while the page holds Tape Stop releases it.
    {
        ASSERT_TRUE(page.evaluate("window.onParamChange('" + tapeStopPath + "', 1); true").has_value());
        ASSERT_TRUE(pumpUntil([&] { return tapeStop->getValue() == 1.0f; }, 3000));
        HostRecorder recorder({ { tapeStop, "stop" }, { volume, "vol" } });
        ASSERT_TRUE(page.evaluate("window.onParamChange('" + volumePath + "', 0.4); true").has_value());
        ASSERT_TRUE(pumpUntil([&] { return recorder.contains("vol value 0.40"); }, 3000));
        window.clearContentComponent();
        editor.reset();
        ASSERT_TRUE(pumpUntil([&] { return tapeStop->getValue() == 0.0f && recorder.contains("vol end"); }, 3000));
        PluginHost::pump(100);
        EXPECT_EQ(recorder.take(), (std::vector<juce::String> { "vol begin", "vol value 0.40", "stop begin",
                                                                "stop value 0.00", "stop end", "vol end" }));
    }

    const auto lines = lastEditorTrace();
    EXPECT_TRUE(lines.contains("[UI->DSP] path=/Morvantine/Tape_Stop value=1.0000"));
    for (const char* unwanted : { "[UI JS ERROR]", "[BRIDGE]", "[LOOP GUARD]", "[SIZE]", "[LINK]" })
        EXPECT_EQ(countStartingWith(lines, unwanted), 0) << unwanted << "\n" << lines.joinIntoString("\n");

    // An editor closed at once, before its engine has answered, still writes
    // its first line, and leaves no process behind.
    {
        std::unique_ptr<juce::AudioProcessorEditor> closedAtOnce(plugin->createEditorIfNeeded());
        ASSERT_NE(closedAtOnce, nullptr);
        closedAtOnce.reset();
        const auto closedLines = lastEditorTrace();
        ASSERT_EQ(closedLines.size(), 1) << closedLines.joinIntoString("\n");
        EXPECT_TRUE(closedLines[0].startsWith("[EDITOR] constructed; WebView2 runtime unknown (editor closed before the "
                                              "engine answered); primary display scale "))
            << closedLines[0];
        EXPECT_TRUE(pumpUntil([] { return descendants().empty(); }, 10000)) << descendants().size() << " processes left";
    }

    plugin->releaseResources();
}

// What a musician meets in a host: a quiet editor, the host's own keys
// working after a click on the faceplate, a corner that resizes, links that
// leave nothing behind.
TEST(EditorEndToEnd, StaysOutOfTheHostsWay)
{
    PluginHost host;
    juce::String error;
    auto plugin = host.load(MVT_BUNDLE_PATH, 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->prepareToPlay(48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    juce::DocumentWindow window("Morvantine", juce::Colours::black, 0);
    window.setContentNonOwned(editor.get(), true);
    window.setTopLeftPosition(0, 0);
    window.setVisible(true);
    ASSERT_TRUE(pumpUntil([] { return countStartingWith(lastEditorTrace(), "[PROBE]") > 0; }, 30000));
    PageInspector page(inspectorPort);
    ASSERT_TRUE(page.connect(pageRoot, 10000));
    const auto shot = juce::File(MVT_ARTIFACT_DIR).getChildFile("editor-quiet.png");
    ASSERT_TRUE(pumpUntil([&] { return saveScreenshot(shot) && looksPainted(shot, editor->getScreenBounds()); }, 30000));

    // Idle, the bounds are loose: the figures themselves come from scripts/bench-editor.sh.
    // The first opening's splash animates for seconds: idle starts once it is gone.
    {
        EXPECT_TRUE(pumpUntil([&] { return page.evaluate("document.getElementById('loading') === null").value_or(false); },
                              15000));
        PluginHost::pump(1000);
        const auto shown = idleCpuPercent(3000);
        EXPECT_LT(shown, 75.0) << "% of one core, shown";
        window.setVisible(false);
        // Hiding has its own short burst of work in the engine; idle is after it.
        PluginHost::pump(3000);
        const auto hidden = idleCpuPercent(3000);
        EXPECT_LT(hidden, 10.0) << "% of one core, hidden";
        std::printf("idle CPU of the editor's processes: %.1f%% shown, %.1f%% hidden\n", shown, hidden);
        window.setVisible(true);
        PluginHost::pump(1000);
    }

    // A key the page does not use reaches the host's window after a click on
    // the faceplate, its release too; a release goes on only after its press.
    xinput::ForwardedKeys keys(
        static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(window.getPeer()->getNativeHandle())));
    const auto clickFaceplate = [&] {
        const auto area = editor->getScreenBounds();
        xinput::moveTo(area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);
        xinput::pressButton();
        xinput::releaseButton();
        PluginHost::pump(300);
    };
    {
        clickFaceplate();
        xinput::tapKey("space");
        EXPECT_TRUE(pumpUntil([&] { return keys.presses("space") == 1 && keys.releases("space") == 1; }, 3000))
            << keys.presses("space") << " presses, " << keys.releases("space") << " releases";

        // Escape is the page's while its machine list is open, and only Escape.
        const juce::String listOpen = "document.getElementById('tapemachine').classList.contains('open')";
        ASSERT_TRUE(page.evaluate("document.querySelector('#tapemachine .menu-btn').click(); true").has_value());
        ASSERT_TRUE(page.evaluate(listOpen).value_or(false));
        xinput::tapKey("space");
        EXPECT_TRUE(pumpUntil([&] { return keys.presses("space") == 2; }, 3000)) << keys.presses("space");
        xinput::tapKey("Escape");
        EXPECT_TRUE(pumpUntil([&] { return ! page.evaluate(listOpen).value_or(true); }, 3000));
        PluginHost::pump(500);
        EXPECT_EQ(keys.presses("Escape"), 0);
        EXPECT_EQ(keys.releases("Escape"), 0);
        xinput::tapKey("Escape");
        EXPECT_TRUE(pumpUntil([&] { return keys.presses("Escape") == 1 && keys.releases("Escape") == 1; }, 3000))
            << keys.presses("Escape") << " presses, " << keys.releases("Escape") << " releases";

        // Held when the keyboard goes to another window: released at once,
        // and the real release, which comes elsewhere, adds nothing.
        xinput::pressKey("space");
        ASSERT_TRUE(pumpUntil([&] { return keys.presses("space") == 3; }, 3000)) << keys.presses("space");
        EXPECT_EQ(keys.releases("space"), 2);
        xinput::moveTo(1590, 990);
        xinput::focusRoot();
        EXPECT_TRUE(pumpUntil([&] { return keys.releases("space") == 3; }, 3000)) << keys.releases("space");
        xinput::releaseKey("space");
        PluginHost::pump(500);
        EXPECT_EQ(keys.releases("space"), 3);
    }

    // The corner: the aspect is held while dragging, and the end of the drag
    // lets the editor correct an off-aspect host size once more.
    {
        editor->setSize(1000, 700);
        ASSERT_TRUE(pumpUntil([&] { return countStartingWith(lastEditorTrace(), "[SIZE]") == 1; }, 3000));
        ASSERT_TRUE(pumpUntil([&] { return editor->getHeight() == 558; }, 3000)) << editor->getHeight();
        editor->setSize(1100, 800);
        PluginHost::pump(500);
        EXPECT_EQ(countStartingWith(lastEditorTrace(), "[SIZE]"), 1) << "a second correction before any drag";
        // The host's size stands: make it the faceplate's shape again for the drag.
        editor->setSize(1032, 576);
        PluginHost::pump(500);

        const auto start = editor->getScreenBounds();
        xinput::moveTo(start.getRight() - 6, start.getBottom() - 6);
        xinput::pressButton();
        for (int step = 1; step <= 10; ++step)
        {
            xinput::moveTo(start.getRight() - 6 + 30 * step, start.getBottom() - 6 + 5 * step);
            PluginHost::pump(60);
        }
        xinput::releaseButton();
        PluginHost::pump(500);
        EXPECT_GT(editor->getWidth(), start.getWidth() + 100);
        EXPECT_NEAR(editor->getHeight(), editor->getWidth() * 24.0 / 43.0, 2.0)
            << editor->getWidth() << "x" << editor->getHeight();

        editor->setSize(1100, 800);
        EXPECT_TRUE(pumpUntil([&] { return countStartingWith(lastEditorTrace(), "[SIZE]") == 2; }, 3000))
            << lastEditorTrace().joinIntoString("\n");
    }

    // A link leaves no process of ours behind, finished or not.
    {
        const auto bin = scratchFolder.getChildFile("bin");
        const auto opened = scratchFolder.getChildFile("opened");
        bin.createDirectory();
        bin.getChildFile("xdg-open").replaceWithText("#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened.getFullPathName()
                                                     + "\"\n",
                                                     false, false, "\n");
        bin.getChildFile("xdg-open").setExecutePermission(true);
        const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
        ::setenv("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);
        ASSERT_TRUE(page.evaluate("window.open('https://example.com/mvt'); true").has_value());
        EXPECT_TRUE(pumpUntil([&] { return opened.loadFileAsString() == "https://example.com/mvt"; }, 5000));
        EXPECT_TRUE(pumpUntil([] { return zombies() == 0; }, 3000)) << zombies() << " zombies";
        ::setenv("PATH", path.toRawUTF8(), 1);
        EXPECT_EQ(countStartingWith(lastEditorTrace(), "[LINK]"), 1);
    }

    // Held when the editor closes: the host gets its release all the same.
    {
        clickFaceplate();
        const int pressed = keys.presses("space");
        xinput::pressKey("space");
        ASSERT_TRUE(pumpUntil([&] { return keys.presses("space") == pressed + 1; }, 3000));
        window.clearContentComponent();
        editor.reset();
        EXPECT_TRUE(pumpUntil([&] { return keys.releases("space") == pressed + 1; }, 3000))
            << keys.releases("space") << " releases after " << pressed + 1 << " presses";
        xinput::releaseKey("space");
    }

    EXPECT_TRUE(pumpUntil([] { return descendants().empty(); }, 10000)) << descendants().size() << " processes left";
    plugin->releaseResources();
}

// Several instances with their editors open, as in a session with a window
// per track: one helper, one web process and one network process for all of
// them, each page tied to its own processor, and a helper killed under them
// costing the host nothing.
TEST(EditorEndToEnd, EditorsOfOneHostShareOneEngine)
{
    PluginHost host;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    std::vector<juce::AudioProcessorParameter*> volumes;
    for (int i = 0; i < 2; ++i)
    {
        juce::String error;
        plugins.push_back(host.load(MVT_BUNDLE_PATH, 48000.0, 512, error));
        ASSERT_NE(plugins.back(), nullptr) << error;
        plugins.back()->prepareToPlay(48000.0, 512);
        volumes.push_back(findParameter(*plugins.back(), volumePath));
        ASSERT_NE(volumes.back(), nullptr);
    }
    const auto startVolume = volumes[0]->getValue();

    std::vector<std::unique_ptr<ShownEditor>> shown;
    shown.push_back(std::make_unique<ShownEditor>(*plugins[0], juce::Point<int>(0, 0)));
    shown.push_back(std::make_unique<ShownEditor>(*plugins[1], juce::Point<int>(200, 200)));
    ASSERT_TRUE(pumpUntil([] { return countInTrace("[PROBE]") == 2; }, 30000));

    const auto helpers = processesNamed("morvantine-webv");
    ASSERT_EQ(helpers.size(), 1u);
    EXPECT_EQ(processesNamed("WebKitWebProces").size(), 1u);
    EXPECT_EQ(processesNamed("WebKitNetworkPr").size(), 1u);

    // A value set on one page moves its own processor's parameter only.
    PageInspector pages[2] { PageInspector(inspectorPort), PageInspector(inspectorPort) };
    ASSERT_TRUE(pages[0].connect(pageRoot, 10000, 0));
    ASSERT_TRUE(pages[1].connect(pageRoot, 10000, 1));
    ASSERT_TRUE(pages[0].evaluate("window.onParamChange('" + volumePath + "', 0.25); true").has_value());
    ASSERT_TRUE(pumpUntil([&] { return volumes[0]->getValue() == 0.25f || volumes[1]->getValue() == 0.25f; }, 3000));
    const size_t ownerOfFirstPage = volumes[0]->getValue() == 0.25f ? 0 : 1;
    const size_t ownerOfSecondPage = 1 - ownerOfFirstPage;
    PluginHost::pump(300);
    EXPECT_EQ(volumes[ownerOfSecondPage]->getValue(), startVolume);
    ASSERT_TRUE(pages[1].evaluate("window.onParamChange('" + volumePath + "', 0.75); true").has_value());
    ASSERT_TRUE(pumpUntil([&] { return volumes[ownerOfSecondPage]->getValue() == 0.75f; }, 3000));
    PluginHost::pump(300);
    EXPECT_EQ(volumes[ownerOfFirstPage]->getValue(), 0.25f);

    // And the host's change reaches that processor's page only.
    const auto pageVolume = [&](int page) {
        return double(pages[page].evaluate("window.getParam('" + volumePath + "')").value_or(-1.0));
    };
    const auto otherPageBefore = pageVolume(1);
    volumes[ownerOfFirstPage]->setValueNotifyingHost(0.5f);
    EXPECT_TRUE(pumpUntil([&] { return pageVolume(0) == 0.5; }, 3000));
    EXPECT_EQ(pageVolume(1), otherPageBefore);

    // Closing one editor leaves the other working.
    shown[ownerOfFirstPage].reset();
    ASSERT_TRUE(pages[1].evaluate("window.onParamChange('" + volumePath + "', 0.6); true").has_value());
    EXPECT_TRUE(pumpUntil([&] { return std::abs(volumes[ownerOfSecondPage]->getValue() - 0.6f) < 1e-6f; }, 3000))
        << volumes[ownerOfSecondPage]->getValue() << " " << volumes[ownerOfFirstPage]->getValue();
    volumes[ownerOfSecondPage]->setValueNotifyingHost(0.4f);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(pageVolume(1) - 0.4) < 1e-6; }, 3000)) << pageVolume(1);
    EXPECT_EQ(processesNamed("morvantine-webv"), helpers);

    // A helper killed under two shown editors: the host runs on, audio too,
    // and both editors show their plain background instead of the last picture.
    shown[ownerOfFirstPage] = std::make_unique<ShownEditor>(*plugins[ownerOfFirstPage], juce::Point<int>(0, 0));
    ASSERT_TRUE(pumpUntil([] { return countInTrace("[PROBE]") == 3; }, 30000));
    EXPECT_EQ(processesNamed("morvantine-webv"), helpers) << "the reopened editor found the helper running";
    ::kill(helpers[0], SIGKILL);
    EXPECT_TRUE(pumpUntil([] { return processesNamed("morvantine-webv").empty(); }, 5000));
    for (auto& plugin : plugins)
    {
        const auto rendered = renderThrough(*plugin, makeDemoSignal(48000.0, 0.5), 512);
        EXPECT_GT(rendered.getMagnitude(0, rendered.getNumSamples()), 0.0f);
    }
    const auto plainShot = juce::File(MVT_ARTIFACT_DIR).getChildFile("editors-helper-killed.png");
    PluginHost::pump(500);
    ASSERT_TRUE(saveScreenshot(plainShot));
    for (auto& editor : shown)
        EXPECT_FALSE(looksPainted(plainShot, editor->editor->getScreenBounds())) << plainShot.getFullPathName();

    // The next opening brings a complete faceplate back, with a helper of its own.
    shown[ownerOfSecondPage].reset();
    shown[ownerOfSecondPage] = std::make_unique<ShownEditor>(*plugins[ownerOfSecondPage], juce::Point<int>(300, 220));
    ASSERT_TRUE(pumpUntil([] { return countInTrace("[PROBE]") == 4; }, 30000));
    const auto restarted = processesNamed("morvantine-webv");
    ASSERT_EQ(restarted.size(), 1u);
    EXPECT_NE(restarted, helpers);
    const auto reopenedShot = juce::File(MVT_ARTIFACT_DIR).getChildFile("editor-reopened.png");
    EXPECT_TRUE(pumpUntil([&] {
        return saveScreenshot(reopenedShot)
               && looksPainted(reopenedShot, shown[ownerOfSecondPage]->editor->getScreenBounds());
    }, 30000)) << reopenedShot.getFullPathName();

    // The editor that stayed open (a host that only hides a closed window)
    // comes back when it is shown again: the page loads anew and syncs.
    shown[ownerOfFirstPage]->window.setVisible(false);
    PluginHost::pump(1500);
    shown[ownerOfFirstPage]->window.setVisible(true);
    ASSERT_TRUE(pumpUntil([] { return countInTrace("[PROBE]") == 5; }, 30000));
    EXPECT_EQ(countInTrace("[PAGE] load #2 " + pageRoot), 1);
    EXPECT_EQ(processesNamed("morvantine-webv"), restarted);
    const auto shownAgainShot = juce::File(MVT_ARTIFACT_DIR).getChildFile("editor-shown-again.png");
    EXPECT_TRUE(pumpUntil([&] {
        return saveScreenshot(shownAgainShot)
               && looksPainted(shownAgainShot, shown[ownerOfFirstPage]->editor->getScreenBounds());
    }, 30000)) << shownAgainShot.getFullPathName();

    // Closing the last editor ends the helper and the engine, leaving no zombie.
    shown.clear();
    EXPECT_TRUE(pumpUntil([] { return descendants().empty(); }, 15000)) << descendants().size() << " processes left";
    for (auto& plugin : plugins)
        plugin->releaseResources();
}

// A page that floods the editor with huge error reports: each is handled (one
// sent around the bridge is dropped), the host's message thread is never held
// for long, and ui_trace.log stays within its bound all along.
TEST(EditorEndToEnd, PageErrorFloodStaysBounded)
{
    PluginHost host;
    juce::String error;
    auto plugin = host.load(MVT_BUNDLE_PATH, 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    juce::DocumentWindow window("Morvantine", juce::Colours::black, 0);
    window.setContentNonOwned(editor.get(), true);
    window.setVisible(true);
    ASSERT_TRUE(pumpUntil([] { return countStartingWith(lastEditorTrace(), "[PROBE]") > 0; }, 30000));
    PageInspector page(inspectorPort);
    ASSERT_TRUE(page.connect(pageRoot, 10000));

    const auto traceFile = scratchFolder.getChildFile("tmp/Thessalind_Morvantine/ui_trace.log");
    const auto tail = [&] {
        juce::FileInputStream in(traceFile);
        in.setPosition(juce::jmax(juce::int64(0), in.getTotalLength() - 64 * 1024));
        return in.readEntireStreamAsString();
    };
    // Twice the 128 KiB kept at opening, and one line more.
    constexpr juce::int64 traceBound = 256 * 1024 + 16 * 1024;
    // Each case floods, then throws one small error, "<tag>#end", the last
    // thing the editor is sent.
    struct Case
    {
        const char* name;
        const char* tag;
        const char* flood;
    };
    const Case cases[] = {
        { "no flood (for comparison)", "quiet", "" },
        { "300 errors of 1 MiB thrown by the page's script", "thrown",
          "for (var i = 0; i < 300; i++) setTimeout(function () { throw new Error('x'.repeat(1 << 20)); }, 0);" },
        { "100 reports of 2 MiB sent around the bridge", "direct",
          "for (var i = 0; i < 100; i++) window.__JUCE__.backend.emitEvent('uiJsError',"
          " { message: 'x'.repeat(1 << 20), source: 's'.repeat(1 << 20), line: 7 });" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto lastReport = juce::String(c.tag) + "#end";
        const auto started = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE(page.evaluate("setTimeout(function () {" + juce::String(c.flood)
                                  + " setTimeout(function () { throw new Error('" + lastReport + "'); }, 0); }, 0); true")
                        .has_value());

        // The host's loop in short slices: a slice that overruns is a report
        // that held the message thread.
        double longestSliceMs = 0;
        juce::int64 largestTrace = 0;
        bool allHandled = false;
        while (! allHandled && juce::Time::getMillisecondCounterHiRes() - started < 120000)
        {
            const auto sliceStart = juce::Time::getMillisecondCounterHiRes();
            PluginHost::pump(5);
            longestSliceMs = juce::jmax(longestSliceMs, juce::Time::getMillisecondCounterHiRes() - sliceStart);
            largestTrace = juce::jmax(largestTrace, traceFile.getSize());
            allHandled = tail().contains(lastReport);
        }
        std::printf("%s: all handled in %.0f ms, longest 5 ms slice of the host's loop %.1f ms, trace file at most "
                    "%lld bytes\n",
                    c.name, juce::Time::getMillisecondCounterHiRes() - started, longestSliceMs,
                    static_cast<long long>(largestTrace));
        EXPECT_TRUE(allHandled);
        EXPECT_LE(largestTrace, traceBound);
    }

    // What is left of a huge error in the trace: its head, marked as cut.
    const auto cutError = "[UI JS ERROR] Error: " + juce::String::repeatedString("x", 1024 - 7) + " [... cut]";
    const auto lines = juce::StringArray::fromLines(tail());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const juce::String& l) { return l.contains(cutError); }));

    window.clearContentComponent();
    editor.reset();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    installXErrorHandler();

    // The engine writes caches and data under the XDG folders, the plug-in its
    // logs under the temporary folder: keep all of it in one scratch folder.
    char folderTemplate[] = "/tmp/mvt-editor-e2e-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr)
        return 2;
    scratchFolder = juce::File(folderTemplate);
    for (const auto& [variable, child] : { std::pair { "XDG_CACHE_HOME", "cache" }, std::pair { "XDG_DATA_HOME", "data" },
                                           std::pair { "XDG_CONFIG_HOME", "config" }, std::pair { "TMPDIR", "tmp" } })
    {
        scratchFolder.getChildFile(child).createDirectory();
        ::setenv(variable, scratchFolder.getChildFile(child).getFullPathName().toRawUTF8(), 1);
    }
    inspectorPort = PageInspector::findFreePort();
    ::setenv("WEBKIT_INSPECTOR_HTTP_SERVER", ("127.0.0.1:" + std::to_string(inspectorPort)).c_str(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    if (std::getenv("MVT_KEEP_E2E_FOLDER") == nullptr)
        scratchFolder.deleteRecursively();
    return result;
}
