// The editor's side of the page: construction, serving, navigation and the
// three page events.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EditorData.h"
#include "EditorFixture.h"
#include "PageContract.h"

namespace
{
// Parameter paths exactly as the page sends them; the tests both send these and watch the matching
// parameters, and the editor's trace quotes them unchanged.
const juce::String volume = "/Morvantine/Volume";
const juce::String repitch = "/Morvantine/Repitch";
const juce::String tapeStop = "/Morvantine/Tape_Stop";
const juce::String stretchOn = "/Morvantine/Stretch_On";
const juce::String bpm = "/Morvantine/BPM";

const juce::String buildText = juce::String::fromUTF8("v2.7.9 \xc2\xb7 DSP c8d7f97c \xc2\xb7 build 20261017220652");

// Counting by prefix lets a test check how many page loads, requests or guard lines were written
// without depending on where they fall among the other trace lines.
int countStartingWith(const std::vector<juce::String>& lines, const juce::String& prefix)
{
    int n = 0;
    for (const auto& line : lines)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}
} // namespace

// A plain open must leave exactly three lines: the editor line, load #1 of the resource root, and
// a single request for "/". A second load or request would make the count four. The welcome header
// is looked up in the file itself, not among trace() lines.
TEST_F(EditorTest, OpeningWritesTheEditorLineThenLoadsAndServesThePageOnce)
{
    open();
    const auto root = WebViewComponent::getResourceProviderRoot();
    const auto lines = trace();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].startsWith("[EDITOR] constructed; WebView2 runtime ")) << lines[0];
    EXPECT_TRUE(lines[0].matchesWildcard("*; primary display scale ?.??; build 2.7.9-20261017220652", false))
        << lines[0];
    EXPECT_EQ(lines[1], "[PAGE] load #1 " + root);
    EXPECT_EQ(lines[2], "[ResourceRequest] /");
    EXPECT_EQ(engine->navigations, std::vector<juce::String> { root });
    EXPECT_EQ(editor->getWidth(), 1376);
    EXPECT_EQ(editor->getHeight(), 768);

    const auto welcome = traceFile().loadFileAsString();
    EXPECT_TRUE(welcome.contains("Morvantine UI<->DSP trace"));
}

// Here the engine answers only when start is called, so the size set first cannot be written
// before the editor line; the trace stays empty until then. The second start must not add another
// editor line: the count stays at four.
TEST_F(EditorTest, TheEditorLineWaitsForTheEnginesOwnAnswerAndStaysFirst)
{
    // A cold engine answers after the constructor has returned: nothing waits
    // for it, and what the editor writes meanwhile (a host's size) follows the line.
    editor = makeEditor(*processor, true);
    editor->setSize(1000, 700);
    EXPECT_TRUE(trace().empty());
    engine->start(juce::String("WebKitGTK 2.50.1"));
    engine->start(juce::String("twice"));
    const auto lines = trace();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].startsWith("[EDITOR] constructed; WebView2 runtime WebKitGTK 2.50.1; primary display scale "))
        << lines[0];
    EXPECT_TRUE(lines[1].startsWith("[SIZE] host size 1000x700 ")) << lines[1];
    EXPECT_TRUE(lines[2].startsWith("[PAGE] load #1 ")) << lines[2];
    editor.reset();

    // No engine, and an editor closed before its engine answered: each still
    // writes its line, first.
    struct Case
    {
        bool engineAnswers;
        juce::String runtimeText;
    };
    // The first case has the engine answer with no runtime text, the second closes the editor
    // before any answer; either way the editor line comes first and the queued size line follows
    // it.
    for (const auto& [engineAnswers, runtimeText] :
         { Case { true, "not installed / unavailable" },
           Case { false, "unknown (editor closed before the engine answered)" } })
    {
        const auto before = trace().size();
        editor = makeEditor(*processor, true);
        editor->setSize(1000, 700);
        if (engineAnswers)
            engine->start(std::nullopt);
        editor.reset();
        const auto after = trace();
        ASSERT_GE(after.size(), before + 2) << runtimeText;
        EXPECT_TRUE(after[before].startsWith("[EDITOR] constructed; WebView2 runtime " + runtimeText + "; primary "
                                             "display scale "))
            << after[before];
        EXPECT_TRUE(after[before + 1].startsWith("[SIZE] host size 1000x700 ")) << after[before + 1];
    }
}

TEST_F(EditorTest, UntilThePagePaintsTheViewShowsThePagesOwnBackground)
{
    open();
    // The view's background option must exist and equal the colour of the embedded page's body
    // rule, so the view shows the same colour before the page paints.
    ASSERT_TRUE(engine->options.backgroundColour.has_value());
    const auto page = juce::String::fromUTF8(EditorData::index_html, EditorData::index_htmlSize);
    // Takes the text of the first body rule that starts a line, up to its closing brace;
    // toDisplayString(false) gives the colour as hex without its alpha part.
    const auto body = page.fromFirstOccurrenceOf("\nbody {", false, false).upToFirstOccurrenceOf("}", false, false);
    EXPECT_TRUE(body.containsIgnoreCase("background: #" + engine->options.backgroundColour->toDisplayString(false)))
        << body;
}

TEST_F(EditorTest, WithoutAWebEngineTheWindowStaysEmptyAndClosesCleanly)
{
    // The real back end, with no engine helper next to this test program.
    EditorPlatform platform;
    platform.browserLauncher = [](const juce::String&) { return false; };
    platform.millisecondCounter = [this] { return clockMs; };
    editor = std::make_unique<MVTAudioProcessorEditor>(*processor, std::move(platform));

    const auto lines = trace();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].startsWith("[EDITOR] constructed; WebView2 runtime not installed / unavailable; primary "
                                    "display scale "))
        << lines[0];
    EXPECT_EQ(countStartingWith(lines, "[ResourceRequest]"), 0);

    // The page never reports ready, so the meter never reads outputPeak and the tick leaves the
    // value exactly as set.
    processor->outputPeak = 0.5f;
    tick();
    EXPECT_EQ(processor->outputPeak.load(), 0.5f); // never ready: no meter
    editor->setSize(800, 600);
    editor.reset();
    // Closing after a resize and then pumping messages runs any pending asynchronous work after
    // the editor is gone.
    pump();
}

TEST_F(EditorTest, WebOptionsCarryTheBridgeScriptListenersAndThisBuildsDataFolder)
{
    open();
    const auto& options = engine->options;
    // Exactly one user script, byte for byte the embedded bridge script; one that lacked the
    // uiReady event name would never start the sync.
    ASSERT_EQ(options.userScripts.size(), 1);
    EXPECT_EQ(options.userScripts[0], juce::String::fromUTF8(EditorData::bridge_js, EditorData::bridge_jsSize));
    EXPECT_TRUE(options.userScripts[0].contains("uiReady"));
    EXPECT_TRUE(options.nativeIntegration);
    EXPECT_TRUE(options.keepPageLoadedWhenHidden);
    // The data folder is per build under the test folder and must not exist yet: the path is
    // handed to the engine, not created by the editor.
    EXPECT_EQ(options.userDataFolder,
              folder.getChildFile("data/Thessalind/Morvantine/WebView2/2.7.9-20261017220652"));
    EXPECT_FALSE(options.userDataFolder.exists()); // handed over, not created
    std::vector<juce::String> listened, contract;
    for (const auto& listener : options.eventListeners)
        listened.push_back(listener.first.toString());
    for (const auto* event : PageContract::events)
        contract.push_back(event);
    std::sort(listened.begin(), listened.end());
    std::sort(contract.begin(), contract.end());
    // Sorting both lists makes the comparison ignore order while still failing on any missing or
    // extra event name.
    EXPECT_EQ(listened, contract);
}

TEST_F(EditorTest, TracePrefixIsTheProcessorsAddressTailSharedByItsEditors)
{
    // The prefix is the last six hex digits of the processor's address, so two editors opened in
    // turn on one processor write the same tag.
    const auto hex = juce::String::toHexString(juce::int64(reinterpret_cast<juce::pointer_sized_uint>(processor.get())));
    const auto expected = "[ed " + hex.getLastCharacters(6) + "] [EDITOR]";
    open();
    editor.reset();
    open();

    int editorLines = 0;
    for (const auto& line : juce::StringArray::fromLines(traceFile().loadFileAsString()))
        if (line.contains("[EDITOR]"))
        {
            EXPECT_TRUE(line.startsWith(expected)) << line;
            ++editorLines;
        }
    // One editor line per opening, two in all; the header appearing at two different offsets shows
    // that each opening writes it again.
    EXPECT_EQ(editorLines, 2);
    const auto text = traceFile().loadFileAsString();
    EXPECT_NE(text.indexOf("Morvantine UI<->DSP trace"), text.lastIndexOf("Morvantine UI<->DSP trace"));
}

TEST_F(EditorTest, ServesTheDocumentOnlyForTheRootPaths)
{
    open();
    struct Case
    {
        const char* path;
        bool served;
    };
    // Only "", "/" and "/index.html" are served. A change of case, a query string or a parent step
    // is refused, the path being compared as written.
    const Case cases[] = { { "", true },          { "/", true },           { "/index.html", true },
                           { "/favicon.ico", false }, { "/Index.html", false }, { "/index.html?x=1", false },
                           { "/../index.html", false } };
    for (const auto& c : cases)
    {
        const auto before = trace().size();
        const auto resource = engine->request(c.path);
        const auto lines = trace();
        // An empty path is traced as "/", so the request line reads the same for "" and "/".
        const juce::String shown = juce::String(c.path).isEmpty() ? "/" : c.path;
        ASSERT_GE(lines.size(), before + 1) << c.path;
        EXPECT_EQ(lines[before], "[ResourceRequest] " + shown);
        if (c.served)
        {
            ASSERT_TRUE(resource.has_value()) << c.path;
            EXPECT_EQ(resource->mimeType, "text/html");
            ASSERT_EQ(resource->data.size(), size_t(EditorData::index_htmlSize));
            EXPECT_EQ(std::memcmp(resource->data.data(), EditorData::index_html, resource->data.size()), 0);
            // A served request writes only its request line; a refused one adds a second line
            // quoting the path as received.
            EXPECT_EQ(lines.size(), before + 1);
        }
        else
        {
            EXPECT_FALSE(resource.has_value()) << c.path;
            ASSERT_EQ(lines.size(), before + 2);
            EXPECT_EQ(lines[before + 1], juce::String("[ResourceRequest] UNRECOGNISED path (not served): ") + c.path);
        }
    }
    // The first 200 bytes must hold an html tag, so an empty or wrong embedded resource fails here
    // as well.
    EXPECT_TRUE(juce::String::fromUTF8(EditorData::index_html, 200).containsIgnoreCase("<html"));
}

TEST_F(EditorTest, PageLoadGuardAllowsThreeLoadsCountsOtherSchemesAndLogsTheCapOnce)
{
    // With load #1 from opening, the two navigations that follow are #2 and #3; about:blank counts
    // toward the cap like any other scheme.
    open(); // load #1
    const auto root = WebViewComponent::getResourceProviderRoot();
    EXPECT_TRUE(engine->navigate(root + "index.html"));
    EXPECT_TRUE(engine->navigate("about:blank"));
    EXPECT_FALSE(engine->navigate(root));
    EXPECT_FALSE(engine->navigate("mailto:someone@example.com"));

    const auto lines = trace();
    // Six lines: the three from opening, loads #2 and #3, and one guard line. The mailto refusal
    // after the cap adds no line and is not sent to the browser.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "[PAGE] load #2 " + root + "index.html");
    EXPECT_EQ(lines[4], "[PAGE] load #3 about:blank");
    EXPECT_EQ(lines[5], "[LOOP GUARD] page load #4 refused (cap 3); the panel stays as it is");
    EXPECT_TRUE(launched.empty());
}

TEST_F(EditorTest, OutsideAddressesGoToTheSystemBrowserAndNeverLoadInTheEditor)
{
    open();
    const auto root = WebViewComponent::getResourceProviderRoot();
    struct Case
    {
        juce::String url;
        bool external;
    };
    // Web addresses in any letter case are external. The file and javascript addresses are not
    // external, and neither reaches the browser.
    const std::vector<Case> cases = {
        { "https://example.com/manual", true },
        { "HTTP://EXAMPLE.COM/", true },
        { "hTtPs://example.com/", true },
        { root + "index.html", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        launched.clear();
        const auto loadsBefore = countStartingWith(trace(), "[PAGE]");
        const bool allowed = engine->navigate(c.url);
        if (c.external)
        {
            EXPECT_FALSE(allowed);
            EXPECT_EQ(launched, std::vector<juce::String> { c.url });
            EXPECT_EQ(lastTrace(), "[LINK] opened in system browser: " + c.url);
            EXPECT_EQ(countStartingWith(trace(), "[PAGE]"), loadsBefore);
        }
        else
        {
            EXPECT_TRUE(launched.empty());
            // A non-external address either loads or hits the guard: after opening,
            // root/index.html is load #2, the file address is #3 and the javascript one is
            // refused, so the sum rises by one in each case.
            EXPECT_EQ(countStartingWith(trace(), "[PAGE]") + countStartingWith(trace(), "[LOOP GUARD]"),
                      loadsBefore + 1);
        }

        // A new window is never opened; only outside addresses go anywhere.
        launched.clear();
        const auto before = trace().size();
        // A request for a new window never loads anything; an external address is launched with
        // one trace line, and any other adds no line at all.
        engine->openWindow(c.url);
        EXPECT_EQ(launched.size(), c.external ? 1u : 0u);
        EXPECT_EQ(trace().size(), before + (c.external ? 1u : 0u));
    }
}

TEST_F(EditorTest, ExternalRuleTreatsTheRootCaseSensitivelyOnlyForWebRoots)
{
    const auto root = WebViewComponent::getResourceProviderRoot();
    EXPECT_FALSE(TSLWebView::isExternalUrl(root));
    EXPECT_FALSE(TSLWebView::isExternalUrl(root + "index.html"));
    // The root spelled in capitals is another origin when it is a web address.
    EXPECT_EQ(TSLWebView::isExternalUrl(root.toUpperCase()), root.startsWithIgnoreCase("http"));
}

//==============================================================================

TEST_F(EditorTest, PageValueChangesAreSnappedAppliedInAGestureAndTraced)
{
    // A NAN plain value means the parameter must not change and no gesture may open; an empty line
    // means no trace line may be written.
    struct Case
    {
        const char* name;
        juce::String payload;
        juce::String path;      // parameter to watch
        float expectedPlain;    // NAN: must stay unchanged
        juce::String expectedLine; // empty: no line at all
    };
    // Repitch snaps to whole steps, 0.33 to 0 and -4.6 to -5, while the trace keeps the value as
    // sent. Volume clamps 1e9 to 1 and -1e300 to 0, and the wildcard absorbs the double's long
    // digits. 1e999 parses as infinity and is dropped without a line; null and a missing value act
    // as 0.
    const std::vector<Case> cases = {
        { "unknown path", R"({"path":"/Morvantine/Nope","value":1})", volume, NAN,
          "[UI->DSP] ignored unknown/host-only path /Morvantine/Nope" },
        { "BPM is host-only", R"({"path":"/Morvantine/BPM","value":90})", bpm, NAN,
          "[UI->DSP] ignored unknown/host-only path /Morvantine/BPM" },
        { "missing path", R"({"value":1})", volume, NAN, "[UI->DSP] ignored unknown/host-only path " },
        { "not an object", R"([1,2])", volume, NAN, "[UI->DSP] ignored unknown/host-only path " },
        { "huge value clamps", R"({"path":"/Morvantine/Volume","value":1e9})", volume, 1.0f,
          "[UI->DSP] path=/Morvantine/Volume value=1000000000.0000" },
        { "beyond float range", R"({"path":"/Morvantine/Volume","value":-1e300})", volume, 0.0f,
          "[UI->DSP] path=/Morvantine/Volume value=-10000000000000000525047602552044202487044685811081591549158541*.0000" },
        { "stepped snaps", R"({"path":"/Morvantine/Repitch","value":0.33})", repitch, 0.0f,
          "[UI->DSP] path=/Morvantine/Repitch value=0.3300" },
        { "stepped rounds", R"({"path":"/Morvantine/Repitch","value":-4.6})", repitch, -5.0f,
          "[UI->DSP] path=/Morvantine/Repitch value=-4.6000" },
        { "missing value is 0", R"({"path":"/Morvantine/Volume"})", volume, 0.0f,
          "[UI->DSP] path=/Morvantine/Volume value=0.0000" },
        { "NaN arrives as null", R"({"path":"/Morvantine/Volume","value":null})", volume, 0.0f,
          "[UI->DSP] path=/Morvantine/Volume value=0.0000" },
        { "overflow to infinity is dropped", R"({"path":"/Morvantine/Volume","value":1e999})", volume, NAN, "" },
        { "plain value", R"({"path":"/Morvantine/Volume","value":0.5})", volume, 0.5f,
          "[UI->DSP] path=/Morvantine/Volume value=0.5000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case opens its own editor and restores Volume to 0.85 and Repitch to 0 afterwards,
        // so one case's value cannot carry into the next.
        open();
        const float before = plain(c.path);
        GestureRecorder recorder(param(c.path));
        const auto linesBefore = trace().size();

        engine->sendEvent("uiParamChange", c.payload);

        if (std::isnan(c.expectedPlain))
        {
            EXPECT_EQ(plain(c.path), before);
            EXPECT_TRUE(recorder.events.empty());
        }
        else
        {
            EXPECT_NEAR(plain(c.path), c.expectedPlain, 1e-6);
            // An applied value is one begin, one value change and one end; only the first and last
            // are checked by name.
            ASSERT_EQ(recorder.events.size(), 3u);
            EXPECT_EQ(recorder.events[0], c.path + " begin");
            EXPECT_EQ(recorder.events[2], c.path + " end");
        }
        if (c.expectedLine.isEmpty())
            EXPECT_EQ(trace().size(), linesBefore);
        else
            EXPECT_TRUE(lastTrace().matchesWildcard(c.expectedLine, false)) << lastTrace();
        editor.reset();
        setPlain(volume, 0.85f);
        setPlain(repitch, 0.0f);
    }
}

TEST_F(EditorTest, AGestureIsClosedAndTheEventContainedWhenSettingTheValueThrows)
{
    open();
    GestureRecorder recorder(param(tapeStop));
    // With the value change throwing, the gesture must still be closed and the failure contained,
    // or the parameter would stay inside an open gesture.
    recorder.throwOnValue = true;

    sendParam(tapeStop, "1");

    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events.front(), tapeStop + " begin");
    EXPECT_EQ(recorder.events.back(), tapeStop + " end");
    EXPECT_EQ(lastTrace(), "[BRIDGE] exception in uiParamChange (ignored; state kept)");

    // The editor carries on with the next event.
    recorder.throwOnValue = false;
    // The next event is applied and traced as usual, which shows the failure left the bridge
    // working.
    sendParam(volume, "0.3");
    EXPECT_EQ(lastTrace(), "[UI->DSP] path=/Morvantine/Volume value=0.3000");
}

TEST_F(EditorTest, MomentaryControlsHeldOnThePageAreReleasedOnCloseInPathOrder)
{
    // Pressed then released on the page: nothing to release on close.
    open();
    // A press followed by a release on the page leaves nothing held, so closing sends no gesture.
    sendParam(tapeStop, "1");
    EXPECT_EQ(plain(tapeStop), 1.0f);
    sendParam(tapeStop, "0");
    EXPECT_EQ(plain(tapeStop), 0.0f);
    {
        GestureRecorder recorder(param(tapeStop));
        editor.reset();
        EXPECT_TRUE(recorder.events.empty());
    }

    // 0.4 is a release for the held set, and is applied (the switch snaps off).
    open();
    sendParam(stretchOn, "1");
    // 0.4 counts as a release for the held set, and the switch parameter itself snaps it to 0.
    sendParam(stretchOn, "0.4");
    EXPECT_EQ(plain(stretchOn), 0.0f);
    EXPECT_EQ(lastTrace(), "[UI->DSP] path=/Morvantine/Stretch_On value=0.4000");
    {
        GestureRecorder recorder(param(stretchOn));
        editor.reset();
        EXPECT_TRUE(recorder.events.empty());
    }

    // Both held when the window closes: Stretch On first, each in its own gesture.
    open();
    sendParam(tapeStop, "1");
    sendParam(stretchOn, "1");
    {
        GestureRecorder tape(param(tapeStop));
        GestureRecorder stretch(param(stretchOn));
        const auto linesBefore = trace().size();
        // Closing with both held releases each to 0 in its own begin/value/end gesture and writes
        // no trace line.
        editor.reset();
        EXPECT_EQ(trace().size(), linesBefore); // no line on close
        EXPECT_EQ(stretch.events, (std::vector<juce::String> { stretchOn + " begin", stretchOn + " = 0.00",
                                                                 stretchOn + " end" }));
        EXPECT_EQ(tape.events, (std::vector<juce::String> { tapeStop + " begin", tapeStop + " = 0.00",
                                                              tapeStop + " end" }));
    }
    EXPECT_EQ(plain(tapeStop), 0.0f);
    EXPECT_EQ(plain(stretchOn), 0.0f);
}

TEST_F(EditorTest, HeldMomentaryReleaseOrderFollowsThePathsNotThePresses)
{
    open();
    // Pressed here as Stretch On then Tape Stop; the test above pressed them the other way round,
    // yet both release Stretch On first. Together they rule out both press order and reverse press
    // order in favour of path order.
    sendParam(stretchOn, "1");
    sendParam(tapeStop, "1");
    std::vector<juce::String> order;
    // Records only value changes, in the order the listeners are called, so the single vector
    // shows which parameter was released first.
    struct OrderRecorder : juce::AudioProcessorParameter::Listener
    {
        std::vector<juce::String>* order;
        juce::String name;
        void parameterValueChanged(int, float) override { order->push_back(name); }
        void parameterGestureChanged(int, bool) override {}
    } tape, stretch;
    tape.order = stretch.order = &order;
    tape.name = tapeStop;
    stretch.name = stretchOn;
    param(tapeStop).addListener(&tape);
    param(stretchOn).addListener(&stretch);
    editor.reset();
    // The parameters outlive these local recorders, so each listener is removed right after the
    // close.
    param(tapeStop).removeListener(&tape);
    param(stretchOn).removeListener(&stretch);
    EXPECT_EQ(order, (std::vector<juce::String> { stretchOn, tapeStop }));
}

TEST_F(EditorTest, PageScriptErrorsAreTracedWithSourceAndLineWhenGiven)
{
    open();
    struct Case
    {
        juce::String payload;
        juce::String line;
    };
    // Repeats a UTF-8 text n times, used to build messages and sources just at and past the limit.
    const auto text = [](const char* c, int n) { return juce::String::repeatedString(juce::String::fromUTF8(c), n); };
    // Source and line go in parentheses. A line of 0 or below is left out, an empty source drops
    // the parentheses, 1e20 clamps to 2147483647 and 7.9 truncates to 7. The 1024 limit counts
    // characters, not bytes: 1024 two-byte characters are kept.
    const std::vector<Case> cases = {
        { R"({"message":"boom","source":"main.js","line":12})", "[UI JS ERROR] boom (main.js:12)" },
        // Message and source keep 1024 characters each, and show the cut.
        { "{\"message\":\"" + text("m", 1024) + "\"}", "[UI JS ERROR] " + text("m", 1024) },
        { "{\"message\":\"" + text("m", 1025) + "\"}", "[UI JS ERROR] " + text("m", 1024) + " [... cut]" },
        { "{\"message\":\"" + text("\xc3\xa9", 5000) + "\"}", "[UI JS ERROR] " + text("\xc3\xa9", 1024) + " [... cut]" },
        { "{\"message\":\"boom\",\"source\":\"" + text("s", 5000) + "\",\"line\":3}",
          "[UI JS ERROR] boom (" + text("s", 1024) + " [... cut]:3)" },
        { R"({"message":"boom","source":"IMG","line":0})", "[UI JS ERROR] boom (IMG)" },
        { R"({"message":"boom","source":"","line":12})", "[UI JS ERROR] boom" },
        { R"({"message":"boom"})", "[UI JS ERROR] boom" },
        { R"({"message":"boom","source":"x.js","line":-3})", "[UI JS ERROR] boom (x.js)" },
        { R"({"message":"boom","source":"x.js","line":1e20})", "[UI JS ERROR] boom (x.js:2147483647)" },
        { R"({"message":"boom","source":"x.js","line":7.9})", "[UI JS ERROR] boom (x.js:7)" },
        { R"({})", "[UI JS ERROR] " },
    };
    for (const auto& c : cases)
    {
        engine->sendEvent("uiJsError", c.payload);
        EXPECT_EQ(lastTrace(), c.line) << c.payload;
    }
}

// A page that keeps reporting: the trace file is trimmed as it grows, never
// cut inside a line, and other text from the page is cut with its line.
TEST_F(EditorTest, TheTraceFileStaysBoundedWhileAnEditorRuns)
{
    open();
    // Twice the 128 KiB kept at opening, and one line more.
    constexpr juce::int64 bound = 256 * 1024 + 8 * 1024;
    const auto message = juce::String::repeatedString("m", 1024);
    juce::int64 largest = 0;
    // 2000 lines of about 1 KiB write close to 2 MB, so trims must happen; a largest size above
    // 200 KiB shows the file really came near the bound.
    for (int i = 0; i < 2000; ++i)
    {
        engine->sendEvent("uiJsError", "{\"message\":\"" + message + "\",\"source\":\"page #" + juce::String(i) + "\"}");
        largest = std::max(largest, traceFile().getSize());
    }
    EXPECT_LE(largest, bound);
    EXPECT_GT(largest, 200 * 1024) << "never came near the bound";
    EXPECT_EQ(lastTrace(), "[UI JS ERROR] " + message + " (page #1999)");
    // A trim keeps the line break before the first whole line.
    const auto lines = juce::StringArray::fromLines(traceFile().loadFileAsString().trim());
    // Every remaining line must start with the editor tag; a trim that cut inside a line would
    // leave a fragment at the top.
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const juce::String& l) { return l.startsWith("[ed "); }))
        << "a line was cut by a trim";

    sendParam(juce::String::repeatedString("/", 1 << 20), "1");
    // The prefix "[UI->DSP] ignored unknown/host-only path " has 41 characters, so with 4096 - 41
    // slashes the line reaches 4096 characters before the cut marker.
    EXPECT_EQ(lastTrace(), "[UI->DSP] ignored unknown/host-only path " + juce::String::repeatedString("/", 4096 - 41)
                               + " [... cut]");
    EXPECT_LE(traceFile().getSize(), bound);
}

//==============================================================================

TEST_F(EditorTest, UiReadyIsAnsweredThreeTimesWithTheFullSyncThenCapped)
{
    open();
    // Whether the splash plays depends on whether any earlier test in this process already had a
    // uiReady accepted, so the expected line is chosen at run time.
    const bool splashExpected = ! anyUiReadyAccepted;
    for (int event = 1; event <= 5; ++event)
        sendUiReady();

    const auto setParams = engine->scriptsStartingWith("window.setParam(");
    // Each accepted uiReady sends 29 setParam scripts, BPM never among them, so three answers give
    // 87. Volume's 0.85 appears with six decimals once per answer.
    EXPECT_EQ(setParams.size(), 3u * 29u);
    for (const auto& script : setParams)
        EXPECT_FALSE(script.contains("BPM")) << script;
    EXPECT_EQ(std::count(setParams.begin(), setParams.end(), "window.setParam(\"/Morvantine/Volume\", 0.850000);"), 3);

    const auto buildInfo = "if (typeof window.setBuildInfo === 'function') window.setBuildInfo(\""
                           + juce::String("v2.7.9 \\u00b7 DSP c8d7f97c \\u00b7 build 20261017220652") + "\");";
    EXPECT_EQ(engine->scriptsStartingWith(buildInfo).size(), 3u);
    EXPECT_EQ(engine->scriptsStartingWith("(function(){var e=document.querySelectorAll('[data-param]')").size(), 3u);

    const auto lines = trace();
    const auto readyLine = "[UI READY] full state sync sent (29 params; BPM host-only), build info " + buildText
                           + (splashExpected ? ", splash plays (first open)" : ", splash skipped (setSplash false)");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), readyLine), 3);
    // Only the first refused uiReady (#4) is traced; #5 adds nothing, so the guard line is also
    // the last line.
    EXPECT_EQ(countStartingWith(lines, "[LOOP GUARD]"), 1);
    EXPECT_EQ(lines.back(), "[LOOP GUARD] uiReady #4 ignored (cap 3); the panel keeps what it has");
}

TEST_F(EditorTest, OnlyTheProcessesFirstReadyEditorLetsTheSplashPlay)
{
    const bool firstInProcess = ! anyUiReadyAccepted;
    const juce::String hide = "if (typeof window.setSplash === 'function') window.setSplash(false);";

    open();
    sendUiReady();
    sendUiReady();
    // Kept aside before the second editor is made, so the first engine's scripts can still be
    // counted.
    const auto firstEngine = engine;
    EXPECT_EQ(lastTrace().endsWith(", splash plays (first open)"), firstInProcess) << lastTrace();
    // When this is not the first editor in the process, each accepted uiReady sends
    // setSplash(false): two here.
    EXPECT_EQ(firstEngine->scriptsStartingWith(hide).size(), firstInProcess ? 0u : 2u);

    // A second processor's editor, opened while the first is still open.
    MVTAudioProcessor other;
    auto secondEditor = makeEditor(other);
    sendUiReady();
    // The second processor's editor opens after the process already played the splash, so its
    // engine gets a single hide script.
    EXPECT_TRUE(lastTrace().endsWith(", splash skipped (setSplash false)")) << lastTrace();
    EXPECT_EQ(engine->scriptsStartingWith(hide).size(), 1u);
    secondEditor.reset();
}

TEST_F(EditorTest, ProbeResultIsTracedOnlyWhileTheEditorLivesAndOnlyForAValue)
{
    const juce::String probe = "(function(){var e=document.querySelectorAll('[data-param]')";
    open();
    sendUiReady();
    // A value from the probe is traced with its text; an error completion adds no line.
    engine->complete(probe, FakeWebEngine::value("28 unique / 31 elements"));
    EXPECT_EQ(lastTrace(), "[PROBE] data-param controls in the mounted page: 28 unique / 31 elements");

    sendUiReady();
    const auto before = trace().size();
    engine->complete(probe, FakeWebEngine::error("ReferenceError"));
    EXPECT_EQ(trace().size(), before);

    sendUiReady();
    // The copy keeps the engine alive after the editor is closed, so a late completion can still
    // arrive; it must not write to the trace.
    auto lateEngine = engine;
    editor.reset();
    const auto afterClose = trace().size();
    lateEngine->complete(probe, FakeWebEngine::value("28 unique / 31 elements"));
    EXPECT_EQ(trace().size(), afterClose);
}
