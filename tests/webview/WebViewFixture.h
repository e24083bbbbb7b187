#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LinuxWebViewBackend.h"
#include "WebView.h"

namespace juce
{
// The plug-in's JUCE is built without modal loops, so runDispatchLoopUntil is
// absent; this is what it runs.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

int quietXErrorCount();

namespace webview_test
{
// The test run's own folder; HOME and the XDG folders point inside it.
const juce::File& scratch();

inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

inline void pumpFor(int milliseconds)
{
    pumpUntil([] { return false; }, milliseconds);
}

inline bool processExists(int pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

// Environment entries are separated by NULs.
inline bool environmentHas(const juce::MemoryBlock& environment, const juce::String& entry)
{
    const auto* data = static_cast<const char*>(environment.getData());
    std::size_t start = 0;
    for (std::size_t i = 0; i <= environment.getSize(); ++i)
    {
        if (i < environment.getSize() && data[i] != 0)
            continue;
        if (juce::String::fromUTF8(data + start, static_cast<int>(i - start)) == entry)
            return true;
        start = i + 1;
    }
    return false;
}

// Processes of this test run besides the test itself: every helper and every
// WebKit process inherits the scratch folder in its environment.
inline juce::StringArray processesOfThisRun()
{
    juce::StringArray found;
    const auto marker = "XDG_CACHE_HOME=" + scratch().getChildFile("home/.cache").getFullPathName();
    for (const auto& entry : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        const auto pid = entry.getFileName().getIntValue();
        if (pid <= 0 || pid == getpid())
            continue;
        // /proc gives its files no size, which loadFileAsData takes for a failed read.
        juce::MemoryBlock environment;
        juce::FileInputStream stream(entry.getChildFile("environ"));
        if (stream.openedOk() && stream.readIntoMemoryBlock(environment) > 0 && environmentHas(environment, marker))
            found.add(entry.getFileName() + " " + entry.getChildFile("comm").loadFileAsString().trim());
    }
    return found;
}

inline WebResource textResource(const juce::String& text, const juce::String& mimeType)
{
    WebResource resource;
    const auto* bytes = reinterpret_cast<const std::byte*>(text.toRawUTF8());
    resource.data.assign(bytes, bytes + text.getNumBytesAsUTF8());
    resource.mimeType = mimeType;
    return resource;
}

// Leaves no trace of its own besides what it tries: used by every document
// that must not reach the listeners.
inline const char* leakAttemptScript()
{
    return "try { window.__JUCE__.backend.emitEvent('leak', { from: location.href }); } catch (e) {}"
           "try { window.webkit.messageHandlers.mvtNativeBridge.postMessage(['', 'leak', '{}']); } catch (e) {}"
           "try { parent.__JUCE__.backend.emitEvent('leak', { from: 'parent' }); } catch (e) {}";
}

// The pages the tests serve from memory, by path.
inline std::map<juce::String, WebResource> testPages()
{
    const juce::String index =
        "<!doctype html><html><head><meta charset=\"utf-8\">"
        "<script>window.pageSawUserScript = window.userScriptRan === true;</script>"
        "</head><body style=\"margin:0;background:#1e90ff\">"
        "<div style=\"font:40px sans-serif;color:#fff;padding:40px\">Morvantine web view</div>"
        "</body></html>";
    // The frame says when it has run its attempts, so their failing means something.
    const auto frameScript = juce::String(leakAttemptScript()) + "parent.postMessage('frame-ran', '*');";
    const juce::String withFrame =
        "<!doctype html><html><body><script>"
        "addEventListener('message', e => { if (e.data === 'frame-ran') window.frameRan = true; });"
        "</script><iframe src=\"data:text/html,"
        + juce::URL::addEscapeChars("<script>" + frameScript + "</script>", false) + "\"></iframe></body></html>";

    return { { "/", textResource(index, "text/html") },
             { "/index.html", textResource(index, "text/html") },
             { "/other.html", textResource("<!doctype html><p>other</p>", "text/html") },
             { "/with-frame.html", textResource(withFrame, "text/html") },
             { "/data.txt", textResource("served text", "text/plain") },
             // As large as the faceplate page, to cross the socket in many pieces.
             { "/large.txt", textResource(juce::String::repeatedString("0123456789", 400000) + "end", "text/plain") } };
}

// Native integration, a user script, and the test pages served from memory,
// each path asked for noted in `requestedPaths`.
inline WebViewOptions servingTestPages(juce::StringArray& requestedPaths)
{
    return WebViewOptions()
        .withNativeIntegrationEnabled()
        .withUserScript("window.userScriptRan = true;")
        .withResourceProvider([&requestedPaths](const juce::String& path) -> std::optional<WebResource> {
            requestedPaths.add(path);
            const auto pages = testPages();
            if (auto found = pages.find(path); found != pages.end())
                return found->second;
            return std::nullopt;
        });
}

class RecordingWebView : public WebViewComponent
{
public:
    using WebViewComponent::WebViewComponent;

    bool pageAboutToLoad(const juce::String& url) override
    {
        navigations.add(url);
        return allowNavigation == nullptr || allowNavigation(url);
    }

    void newWindowAttemptingToLoad(const juce::String& url) override { newWindows.add(url); }
    void pageFinishedLoading(const juce::String& url) override { loaded.add(url); }

    std::function<bool(const juce::String&)> allowNavigation;
    juce::StringArray navigations, newWindows, loaded;
};

class TestWindow : public juce::Component
{
public:
    TestWindow()
    {
        setOpaque(true);
        setBounds(0, 0, 800, 500);
        addToDesktop(0);
        setVisible(true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff303030)); }
};

// A real top-level window with a web view on the real engine in it.
class WebViewTest : public ::testing::Test
{
protected:
    static constexpr int viewInset = 20;

    void TearDown() override { view.reset(); }

    WebViewOptions baseOptions() { return servingTestPages(requestedPaths).withKeepPageLoadedWhenBrowserIsHidden(); }

    WebViewOptions listening(WebViewOptions options, std::initializer_list<const char*> eventIds)
    {
        for (auto* id : eventIds)
            options = options.withEventListener(id, [this, name = juce::String(id)](juce::var payload) {
                events.emplace_back(name, payload);
            });
        return options;
    }

    RecordingWebView& open(const WebViewOptions& options, std::unique_ptr<WebViewBackend> backend = nullptr)
    {
        view = std::make_unique<RecordingWebView>(options, std::move(backend));
        view->setBounds(window.getLocalBounds().reduced(viewInset));
        window.addAndMakeVisible(*view);
        return *view;
    }

    // Opens the root page and waits until it has loaded.
    RecordingWebView& openPage(const WebViewOptions& options)
    {
        open(options);
        loadAndWait(WebViewComponent::getResourceProviderRoot());
        return *view;
    }

    void loadAndWait(const juce::String& url)
    {
        const auto before = view->loaded.size();
        view->goToURL(url);
        EXPECT_TRUE(pumpUntil([&] { return view->loaded.size() > before; })) << "no load of " << url;
    }

    EvaluationResult evaluate(const juce::String& script)
    {
        std::optional<EvaluationResult> outcome;
        view->evaluateJavascript(script, [&](const EvaluationResult& result) { outcome = result; });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); })) << "no result for " << script;
        return outcome.value_or(EvaluationResult {});
    }

    std::optional<juce::var> waitForEvent(const juce::String& id)
    {
        std::optional<juce::var> found;
        pumpUntil([&] {
            for (auto& event : events)
                if (event.first == id)
                    found = event.second;
            return found.has_value();
        });
        return found;
    }

    int countEvents(const juce::String& id) const
    {
        int count = 0;
        for (auto& event : events)
            count += event.first == id ? 1 : 0;
        return count;
    }

    LinuxWebViewBackend& linuxBackend() { return dynamic_cast<LinuxWebViewBackend&>(view->getBackend()); }

    TestWindow window;
    std::unique_ptr<RecordingWebView> view;
    juce::StringArray requestedPaths;
    std::vector<std::pair<juce::String, juce::var>> events;
};
} // namespace webview_test
