#include "WebViewFixture.h"

#include "HelperProcess.h"

using namespace webview_test;

namespace
{
const juce::String root = WebViewComponent::getResourceProviderRoot();

// Processes of this test run by name (as /proc gives it, 15 characters at most).
int processesNamed(const juce::String& namePrefix)
{
    int count = 0;
    for (const auto& process : processesOfThisRun())
        count += process.fromFirstOccurrenceOf(" ", false, false).startsWith(namePrefix) ? 1 : 0;
    return count;
}

// One editor's worth of web view: its own page, resource provider and
// listeners, in a window beside the other.
struct Editor
{
    Editor(TestWindow& window, juce::Rectangle<int> bounds, const juce::String& name) : name(name)
    {
        auto options = servingTestPages(requestedPaths);
        for (auto* id : { "hello", "leak" })
            options = options.withEventListener(id, [this, id = juce::String(id)](juce::var payload) {
                events.add(id + " " + payload["from"].toString());
            });
        view = std::make_unique<RecordingWebView>(options);
        view->setBounds(bounds);
        window.addAndMakeVisible(*view);
    }

    bool load(const juce::String& url)
    {
        const auto before = view->loaded.size();
        view->goToURL(url);
        return pumpUntil([&] { return view->loaded.size() > before; });
    }

    EvaluationResult evaluate(const juce::String& script)
    {
        std::optional<EvaluationResult> outcome;
        view->evaluateJavascript(script, [&](const EvaluationResult& result) { outcome = result; });
        pumpUntil([&] { return outcome.has_value(); });
        return outcome.value_or(EvaluationResult {});
    }

    int helperPid() { return dynamic_cast<LinuxWebViewBackend&>(view->getBackend()).getHelperProcessId(); }

    juce::String name;
    std::unique_ptr<RecordingWebView> view;
    juce::StringArray requestedPaths, events;
};

class SharedEngineTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        editors.clear();
        // The next test starts from no helper at all.
        pumpUntil([] { return processesNamed("morvantine-webv") == 0; }, HelperProcess::idleGraceMs + 5000);
    }

    Editor& add(const juce::String& name)
    {
        const auto index = static_cast<int>(editors.size());
        editors.push_back(std::make_unique<Editor>(window, juce::Rectangle<int>(10 + 390 * index, 10, 380, 300), name));
        return *editors.back();
    }

    TestWindow window;
    std::vector<std::unique_ptr<Editor>> editors;
};
} // namespace

TEST_F(SharedEngineTest, ViewsShareOneHelperAndOneWebProcessYetKeepTheirPagesApart)
{
    auto& a = add("a");
    ASSERT_TRUE(a.load(root));
    // A later view joins the running engine.
    pumpFor(300);
    auto& b = add("b");
    ASSERT_TRUE(b.load(root + "other.html"));

    EXPECT_GT(a.helperPid(), 0);
    EXPECT_EQ(a.helperPid(), b.helperPid());
    EXPECT_EQ(processesNamed("morvantine-webv"), 1);
    EXPECT_EQ(processesNamed("WebKitWebProces"), 1);
    EXPECT_EQ(processesNamed("WebKitNetworkPr"), 1);

    // Each view asked its own provider for its own page, runs its own
    // scripts and keeps its own state.
    EXPECT_EQ(a.requestedPaths, juce::StringArray("/"));
    EXPECT_EQ(b.requestedPaths, juce::StringArray("/other.html"));
    EXPECT_EQ(a.evaluate("document.body.innerText.trim()").result->toString(), "Morvantine web view");
    EXPECT_EQ(b.evaluate("document.body.innerText.trim()").result->toString(), "other");
    a.evaluate("window.secret = 'a'; window.name = 'page-a';");
    EXPECT_EQ(b.evaluate("typeof window.secret").result->toString(), "undefined");
    EXPECT_EQ(b.evaluate("window.userScriptRan === true").result, juce::var(true));

    // A page's events reach its own listeners only, and it cannot find the
    // other page's window by name.
    a.evaluate("window.__JUCE__.backend.emitEvent('hello', { from: 'a' });");
    b.evaluate("window.__JUCE__.backend.emitEvent('hello', { from: 'b' });"
               "var w = null; try { w = window.open('', 'page-a'); } catch (e) {}"
               "try { window.__JUCE__.backend.emitEvent('leak', { from: w && w.secret }); } catch (e) {}");
    ASSERT_TRUE(pumpUntil([&] { return a.events.size() == 1 && b.events.size() >= 2; }, 5000))
        << a.events.joinIntoString(",") << " / " << b.events.joinIntoString(",");
    pumpFor(300);
    EXPECT_EQ(a.events, juce::StringArray("hello a"));
    EXPECT_EQ(b.events, juce::StringArray("hello b", "leak "));

    // The origin check holds per view: a document outside the root in one
    // view reaches no listener, while the other view's page still does.
    const auto leakPage = juce::String("<!doctype html><script>") + leakAttemptScript() + "</script>";
    ASSERT_TRUE(b.load("data:text/html," + juce::URL::addEscapeChars(leakPage, false)));
    b.evaluate(leakAttemptScript());
    a.evaluate("window.__JUCE__.backend.emitEvent('hello', { from: 'a again' });");
    ASSERT_TRUE(pumpUntil([&] { return a.events.size() == 2; }, 5000));
    pumpFor(300);
    EXPECT_EQ(a.events, juce::StringArray("hello a", "hello a again"));
    EXPECT_EQ(b.events, juce::StringArray("hello b", "leak "));
}

// After a quiet spell the engine holds a blank page made in advance; the
// next view takes it, and it must be that view's own as a new page would be.
TEST_F(SharedEngineTest, AViewOpenedAfterAQuietSpellGetsAPageOfItsOwn)
{
    auto& a = add("a");
    ASSERT_TRUE(a.load(root));
    auto& b = add("b");
    ASSERT_TRUE(b.load(root));
    pumpFor(1500);

    // A view dropped before its page came (as some hosts do with an editor
    // they make only to ask about it) passes the page on.
    add("dropped").view->goToURL(root);
    editors.pop_back();

    auto& c = add("c");
    ASSERT_TRUE(c.load(root + "other.html"));
    EXPECT_EQ(processesNamed("WebKitWebProces"), 1);
    EXPECT_EQ(c.requestedPaths, juce::StringArray("/other.html"));
    EXPECT_EQ(c.view->navigations, juce::StringArray(root + "other.html"));
    EXPECT_EQ(c.evaluate("window.userScriptRan === true").result, juce::var(true));
    // Nothing of the blank page is left to go back to.
    EXPECT_EQ(c.evaluate("history.length").result, juce::var(1));

    c.evaluate("window.__JUCE__.backend.emitEvent('hello', { from: 'c' });");
    b.evaluate("window.__JUCE__.backend.emitEvent('hello', { from: 'b' });");
    ASSERT_TRUE(pumpUntil([&] { return c.events.size() == 1 && b.events.size() == 1; }, 5000));
    pumpFor(300);
    EXPECT_EQ(c.events, juce::StringArray("hello c"));
    EXPECT_EQ(b.events, juce::StringArray("hello b"));
    EXPECT_TRUE(a.events.isEmpty());

    // Its origin check is its own too.
    const auto leakPage = juce::String("<!doctype html><script>") + leakAttemptScript() + "</script>";
    ASSERT_TRUE(c.load("data:text/html," + juce::URL::addEscapeChars(leakPage, false)));
    c.evaluate(leakAttemptScript());
    pumpFor(300);
    EXPECT_EQ(c.events, juce::StringArray("hello c"));
}

TEST_F(SharedEngineTest, TheHelperOutlivesItsLastViewOnlyBriefly)
{
    auto& first = add("first");
    ASSERT_TRUE(first.load(root));
    const auto pid = first.helperPid();

    // Closing one view leaves the other working.
    auto& second = add("second");
    ASSERT_TRUE(second.load(root));
    editors.erase(editors.begin());
    EXPECT_EQ(second.evaluate("1 + 1").result, juce::var(2));
    EXPECT_TRUE(second.load(root + "index.html"));

    // A window closed and opened again finds the helper still there.
    editors.clear();
    pumpFor(200);
    EXPECT_TRUE(processExists(pid));
    auto& reopened = add("reopened");
    ASSERT_TRUE(reopened.load(root));
    EXPECT_EQ(reopened.helperPid(), pid);

    // After the last one it goes, with the engine's processes.
    editors.clear();
    EXPECT_TRUE(pumpUntil([&] { return ! processExists(pid); }, HelperProcess::idleGraceMs + 3000));
    EXPECT_TRUE(pumpUntil([] { return processesNamed("WebKit") == 0; }, 10000));
}

TEST_F(SharedEngineTest, AKilledHelperLeavesPlainViewsUntilTheNextViewOrShowingStartsAFreshOne)
{
    auto& a = add("a");
    auto& b = add("b");
    ASSERT_TRUE(a.load(root));
    ASSERT_TRUE(b.load(root));
    const auto pid = a.helperPid();

    std::optional<EvaluationResult> pending;
    a.view->evaluateJavascript("(function () { var t = Date.now(); while (Date.now() - t < 700) {} return 1; })()",
                               [&](const EvaluationResult& result) { pending = result; });
    pumpFor(50);
    kill(pid, SIGKILL);

    EXPECT_TRUE(pumpUntil([&] { return ! a.view->getBackend().isAvailable() && ! b.view->getBackend().isAvailable(); }));
    ASSERT_TRUE(pumpUntil([&] { return pending.has_value(); }));
    EXPECT_TRUE(pending->error.has_value());
    EXPECT_TRUE(b.evaluate("1").error.has_value());
    // No window of the dead helper is left in either view: what shows is
    // the view's own plain background, not the last picture.
    for (auto* editor : { &a, &b })
        EXPECT_EQ(editor->view->getBackend().getViewComponent()->getNumChildComponents(), 0) << editor->name;
    EXPECT_TRUE(pumpUntil([&] { return ! processExists(pid); }));

    auto& c = add("c");
    ASSERT_TRUE(c.load(root));
    EXPECT_NE(c.helperPid(), pid);
    EXPECT_EQ(c.evaluate("document.body.innerText.trim()").result->toString(), "Morvantine web view");
    EXPECT_EQ(c.requestedPaths, juce::StringArray("/"));

    // A view already open comes back when it is shown again, with the page
    // it had, asked for through its own navigation hook and provider.
    const auto loadsBefore = b.view->loaded.size();
    b.view->getBackend().setOnScreen(false);
    b.view->getBackend().setOnScreen(true);
    ASSERT_TRUE(pumpUntil([&] { return b.view->loaded.size() > loadsBefore; }));
    EXPECT_TRUE(b.view->getBackend().isAvailable());
    EXPECT_EQ(b.helperPid(), c.helperPid());
    EXPECT_EQ(b.view->navigations[b.view->navigations.size() - 1], root);
    EXPECT_EQ(b.requestedPaths[b.requestedPaths.size() - 1], "/");
    EXPECT_EQ(b.evaluate("window.userScriptRan === true").result, juce::var(true));
    EXPECT_EQ(b.view->getBackend().getViewComponent()->getNumChildComponents(), 1);
}

TEST_F(SharedEngineTest, AHungHelperHoldsUpNothingAndStillEnds)
{
    auto& a = add("a");
    ASSERT_TRUE(a.load(root));
    const auto pid = a.helperPid();
    kill(pid, SIGSTOP);

    // Opening, using and closing views against it all return at once.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto& b = add("b");
    b.view->goToURL(root);
    bool answered = false;
    b.view->evaluateJavascript("1", [&](const EvaluationResult&) { answered = true; });
    editors.clear();
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 500.0);
    EXPECT_FALSE(answered);

    // And it is ended after the last view all the same.
    EXPECT_TRUE(pumpUntil([&] { return ! processExists(pid); }, HelperProcess::idleGraceMs + 3000));
}
