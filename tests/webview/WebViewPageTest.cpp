/*
 * Drives a single web view running on the real engine through the WebViewTest fixture. It checks
 * pages served by path from the in-memory provider, page size following the view, the user script
 * running before the page's own, event payloads reaching listeners, evaluation results and errors,
 * navigation and new-window hooks, the origin check on events, and where WebKit keeps its data.
 * Each test opens the root page with openPage. It then calls evaluate or waitForEvent, which pump
 * the message loop until an answer comes or the timeout passes.
 */
#include "WebViewFixture.h"

using namespace webview_test;

namespace
{
// Every test page is served beneath this address, and the provider receives the path after it, for
// example "/" or "/other.html".
const juce::String root = WebViewComponent::getResourceProviderRoot();

// Fetches a path and reports the outcome as the event "fetched".
juce::String fetchScript(const juce::String& path)
{
    // The path goes inside single quotes without escaping, so callers pass plain paths only.
    // Success and rejection both report as "fetched", so waitForEvent gets an answer in either
    // case instead of timing out.
    return "fetch('" + path + "').then("
           "r => r.text().then(t => window.__JUCE__.backend.emitEvent('fetched', { status: r.status, text: t })),"
           "e => window.__JUCE__.backend.emitEvent('fetched', { error: String(e) }));";
}
} // namespace

TEST_F(WebViewTest, ServesThePageForItsPathAndRefusesAMissingOne)
{
    auto& page = openPage(listening(baseOptions(), { "fetched" }));
    EXPECT_TRUE(linuxBackend().isAvailable());
    // Loading the root asks the provider for "/".
    EXPECT_EQ(requestedPaths[0], "/");
    EXPECT_EQ(page.loaded[0], root);
    EXPECT_EQ(evaluate("document.body.innerText.trim()").result->toString(), "Morvantine web view");

    struct Case
    {
        const char* path;
        int status;
        const char* text;
    };
    // "/missing.png" is not in testPages, so the provider returns nullopt and the page gets a 404.
    // "/Index.html" also gets a 404, because the map lookup is exact and case-sensitive.
    for (auto c : { Case { "/data.txt", 200, "served text" }, Case { "/missing.png", 404, "" },
                    Case { "/Index.html", 404, "" } })
    {
        // waitForEvent keeps the last matching event it finds, so clearing the list makes it wait
        // for this fetch instead of returning an earlier one.
        events.clear();
        evaluate(fetchScript(c.path));
        const auto outcome = waitForEvent("fetched");
        ASSERT_TRUE(outcome.has_value()) << c.path;
        EXPECT_EQ(static_cast<int>((*outcome)["status"]), c.status) << c.path << " " << outcome->toString();
        EXPECT_EQ((*outcome)["text"].toString(), c.text) << c.path;
        // Even a 404 has to have gone through the provider.
        EXPECT_TRUE(requestedPaths.contains(c.path)) << c.path;
    }

    events.clear();
    evaluate(fetchScript("/large.txt"));
    const auto large = waitForEvent("fetched");
    ASSERT_TRUE(large.has_value());
    // The text is 400000 repeats of ten digits (4000000 characters) plus "end", which makes
    // 4000003.
    EXPECT_EQ((*large)["text"].toString().length(), 4000003);
    EXPECT_TRUE((*large)["text"].toString().endsWith("789end"));

    loadAndWait(root + "index.html");
    EXPECT_EQ(requestedPaths[requestedPaths.size() - 1], "/index.html");
}

TEST_F(WebViewTest, ThePageFollowsTheViewsSize)
{
    openPage(baseOptions());
    const auto pageSize = [this] { return evaluate("innerWidth + 'x' + innerHeight").result->toString(); };
    // The window is 800x500, and the view is inset by 20 on every side, giving 760x460.
    EXPECT_EQ(pageSize(), "760x460");

    view->setBounds(10, 10, 500, 300);
    // The page picks up the new size asynchronously, so the check polls for up to 5 seconds.
    EXPECT_TRUE(pumpUntil([&] { return pageSize() == "500x300"; }, 5000)) << pageSize();
}

TEST_F(WebViewTest, RunsTheUserScriptBeforeThePagesOwn)
{
    openPage(baseOptions());
    // The index page's own head script stores whether userScriptRan was already true when it ran.
    EXPECT_EQ(evaluate("window.pageSawUserScript").result, juce::var(true));

    // And again in every new document.
    loadAndWait(root + "index.html");
    EXPECT_EQ(evaluate("window.pageSawUserScript").result, juce::var(true));
}

TEST_F(WebViewTest, DeliversPageEventsToTheirListenerWithThePayload)
{
    openPage(listening(baseOptions(), { "first", "second" }));

    // Nothing listens for "unheard", so it must be dropped. NaN and Infinity have no JSON form, so
    // they arrive as void properties that are still present.
    evaluate("window.__JUCE__.backend.emitEvent('unheard', { a: 1 });"
             "window.__JUCE__.backend.emitEvent('first', { path: '/Morvantine/Tape_Stop', value: 0.25,"
             "  text: 'h\\u00e9 \"q\"', nan: NaN, inf: Infinity, list: [1, 'two'] });"
             "window.__JUCE__.backend.emitEvent('second', {});");

    const auto second = waitForEvent("second");
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->isObject());

    ASSERT_EQ(countEvents("first"), 1);
    // The front of the list is "first", which shows that "unheard" was never recorded and that
    // "first" arrived before "second".
    ASSERT_EQ(events.front().first, "first");
    const auto& payload = events.front().second;
    EXPECT_EQ(payload["path"].toString(), "/Morvantine/Tape_Stop");
    EXPECT_DOUBLE_EQ(static_cast<double>(payload["value"]), 0.25);
    EXPECT_EQ(payload["text"].toString(), juce::String::fromUTF8("h\xc3\xa9 \"q\""));
    EXPECT_TRUE(payload.hasProperty("nan"));
    EXPECT_TRUE(payload["nan"].isVoid()) << "a NaN arrives as null";
    EXPECT_TRUE(payload["inf"].isVoid());
    ASSERT_TRUE(payload["list"].isArray());
    EXPECT_EQ(payload["list"][1].toString(), "two");
    EXPECT_EQ(countEvents("unheard"), 0);
}

TEST_F(WebViewTest, EvaluationReturnsTheResultOrTheError)
{
    openPage(baseOptions());

    struct Case
    {
        const char* script;
        juce::var expected;
    };
    // null and undefined both give a present but void result, not an error.
    for (const auto& c : { Case { "1 + 2", 3 }, Case { "'a' + 'b'", "ab" }, Case { "null", {} },
                           Case { "undefined", {} }, Case { "[1, 2].length === 2", true } })
    {
        const auto outcome = evaluate(c.script);
        EXPECT_FALSE(outcome.error.has_value()) << c.script << ": " << outcome.error.value_or("");
        ASSERT_TRUE(outcome.result.has_value()) << c.script;
        EXPECT_EQ(*outcome.result, c.expected) << c.script;
    }

    const auto object = evaluate("({ name: 'x', values: [1.5, 2] })");
    ASSERT_TRUE(object.result.has_value());
    EXPECT_EQ((*object.result)["name"].toString(), "x");
    EXPECT_DOUBLE_EQ(static_cast<double>((*object.result)["values"][0]), 1.5);

    // These are a thrown error, a syntax error, a missing name, and a self-referencing object that
    // cannot be turned into a result. Each must give a non-empty error and no result.
    for (const char* failing : { "throw new Error('boom')", "this is not javascript (", "noSuchName.field",
                                 "(function () { var a = {}; a.self = a; return a; })()" })
    {
        const auto outcome = evaluate(failing);
        EXPECT_FALSE(outcome.result.has_value()) << failing;
        ASSERT_TRUE(outcome.error.has_value()) << failing;
        EXPECT_TRUE(outcome.error->isNotEmpty()) << failing;
    }
    // The error text carries the exception's message.
    EXPECT_TRUE(evaluate("throw new Error('boom')").error->contains("boom"));

    // Evaluations without a completion still run.
    view->evaluateJavascript("window.touched = 7;");
    // This evaluation is queued after the one without a completion, so it sees the value that one
    // set.
    EXPECT_EQ(evaluate("window.touched").result, juce::var(7));
}

TEST_F(WebViewTest, OffersNavigationsAndReportsNewWindows)
{
    auto& page = openPage(baseOptions());
    // openPage's load of the root is the first navigation to be offered.
    EXPECT_EQ(page.navigations[0], root);
    // From here on, pageAboutToLoad returns false for https addresses, which cancels them.
    page.allowNavigation = [](const juce::String& url) { return ! url.startsWith("https://"); };

    evaluate("location.href = 'https://example.com/outside?a=1';");
    EXPECT_TRUE(pumpUntil([&] { return page.navigations.contains("https://example.com/outside?a=1"); }));
    pumpFor(300);
    // Waiting 300 ms gives a navigation that had not been cancelled time to leave the root.
    EXPECT_EQ(evaluate("location.href").result->toString(), root) << "a cancelled navigation leaves the page";

    loadAndWait(root + "other.html");
    EXPECT_EQ(page.navigations[page.navigations.size() - 1], root + "other.html");
    EXPECT_EQ(page.loaded[page.loaded.size() - 1], root + "other.html");

    // Neither a script's window nor a link's target window is a navigation
    // of the page, and neither window is made.
    const auto navigationsBefore = page.navigations.size();
    evaluate("window.open('https://example.org/popup');");
    evaluate("var a = document.createElement('a'); a.href = 'https://example.net/link'; a.target = '_blank';"
             "document.body.appendChild(a); a.click();");
    // Both attempts must reach newWindowAttemptingToLoad in order, without adding to navigations
    // or moving the page.
    EXPECT_TRUE(pumpUntil([&] { return page.newWindows.size() == 2; })) << page.newWindows.joinIntoString(" ");
    EXPECT_EQ(page.newWindows, juce::StringArray("https://example.org/popup", "https://example.net/link"));
    EXPECT_EQ(page.navigations.size(), navigationsBefore);
    EXPECT_EQ(evaluate("location.href").result->toString(), root + "other.html");
}

TEST_F(WebViewTest, EventsFromDocumentsOutsideTheRootNeverArrive)
{
    auto& page = openPage(listening(baseOptions(), { "leak", "control" }));

    const auto leakFile = scratch().getChildFile("leak.html");
    leakFile.replaceWithText(juce::String("<!doctype html><script>") + leakAttemptScript() + "</script>");

    // A frame of another origin inside the root page tries the page-side
    // call, the raw message handler and its parent as it loads.
    loadAndWait(root + "with-frame.html");
    // The frame sets frameRan only after its leak attempts, so a zero count afterwards means they
    // ran and failed, not that they never ran.
    EXPECT_TRUE(pumpUntil([&] { return evaluate("window.frameRan === true").result == juce::var(true); }, 5000));
    pumpFor(300);
    EXPECT_EQ(countEvents("leak"), 0) << "from a frame";

    // Whole documents elsewhere try the same, from their own script and from
    // an evaluation.
    const auto leakPage = juce::String("<!doctype html><script>") + leakAttemptScript() + "</script>";
    // These are a data: document, a file: document and about:blank, each outside the root.
    for (const auto& url : { "data:text/html," + juce::URL::addEscapeChars(leakPage, false),
                             juce::URL(leakFile).toString(false), juce::String("about:blank") })
    {
        loadAndWait(url);
        evaluate(leakAttemptScript());
        pumpFor(300);
        EXPECT_EQ(countEvents("leak"), 0) << url;
    }

    // The same calls from the root page itself do arrive.
    loadAndWait(root);
    // The control event shows the listeners are working, so the zero leak count above means
    // something.
    evaluate("window.__JUCE__.backend.emitEvent('control', {});");
    EXPECT_TRUE(waitForEvent("control").has_value());
    EXPECT_EQ(countEvents("leak"), 0);
    EXPECT_EQ(page.loaded[page.loaded.size() - 1], root);
}

TEST_F(WebViewTest, KeepsWebKitDataInTheGivenFolder)
{
    // The engine has to write into this given folder instead of its default one.
    const auto dataFolder = scratch().getChildFile("home/.local/share/Maker/Product/WebView2/test");
    openPage(baseOptions().withUserDataFolder(dataFolder));
    evaluate("localStorage.setItem('kept', 'yes'); indexedDB.open('kept');");
    // Local storage and IndexedDB are written lazily, so the check polls until something shows up
    // in the folder.
    EXPECT_TRUE(pumpUntil([&] { return dataFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories) > 0; }));
    view.reset();

    // With a data folder given, the default folder must never be created.
    EXPECT_FALSE(scratch().getChildFile("home/.local/share/morvantine-webview").exists());
}
