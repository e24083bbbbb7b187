#include "WebViewFixture.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "HelperProcess.h"

using namespace webview_test;

namespace
{
const char* slowScript = "(function () { var t = Date.now(); while (Date.now() - t < 700) {} return 1; })()";
} // namespace

TEST_F(WebViewTest, DestroyingTheViewWithACompletionPendingCallsNothing)
{
    openPage(baseOptions());
    bool called = false;
    view->evaluateJavascript(slowScript, [&](const EvaluationResult&) { called = true; });
    pumpFor(50);
    view.reset();
    pumpFor(1200);
    EXPECT_FALSE(called);

    // The same for a view whose engine never started: its error is posted,
    // and must not arrive after the view has gone.
    open(baseOptions(), std::make_unique<LinuxWebViewBackend>(juce::File("/nonexistent/morvantine-webview")));
    view->evaluateJavascript("1", [&](const EvaluationResult&) { called = true; });
    view.reset();
    pumpFor(200);
    EXPECT_FALSE(called);
}

TEST_F(WebViewTest, TwentyViewsMadeAndDestroyedLeaveNoProcessBehind)
{
    std::vector<int> helpers;
    for (int i = 0; i < 20; ++i)
    {
        open(baseOptions());
        ASSERT_TRUE(linuxBackend().isAvailable());
        helpers.push_back(linuxBackend().getHelperProcessId());
        // Some go at once, some once the page is up, some mid-load.
        if (i % 3 == 1)
            loadAndWait(WebViewComponent::getResourceProviderRoot());
        else if (i % 3 == 2)
        {
            view->goToURL(WebViewComponent::getResourceProviderRoot());
            pumpFor(30);
        }
        view.reset();
        pumpFor(10);
    }

    // One after the other, they all had the one helper; it ends a short
    // while after the last.
    EXPECT_EQ(std::set<int>(helpers.begin(), helpers.end()).size(), 1u);
    EXPECT_TRUE(pumpUntil([&] { return ! processExists(helpers.back()); }, HelperProcess::idleGraceMs + 3000))
        << "helper " << helpers.back() << " is still there";

    juce::StringArray left;
    EXPECT_TRUE(pumpUntil([&] { return (left = processesOfThisRun()).isEmpty(); }, 10000))
        << left.joinIntoString(", ");
}

TEST_F(WebViewTest, AMissingHelperOrEngineLeavesAnEmptyUnavailableView)
{
    const auto engineOutcome = [this] {
        std::optional<std::optional<juce::String>> outcome;
        view->whenEngineStarted([&](const std::optional<juce::String>& version) { outcome = version; });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(juce::String("no answer"));
    };

    // A working engine says which it is with its first answer.
    open(baseOptions());
    EXPECT_TRUE(engineOutcome().value_or("").startsWith("WebKitGTK 2."));
    view.reset();

    // An executable that cannot run, as when the engine's library is missing.
    const auto broken = scratch().getChildFile("broken-helper");
    broken.replaceWithText("#!/bin/sh\nexit 127\n", false, false, "\n");
    broken.setExecutePermission(true);

    for (const auto& helper : { juce::File("/nonexistent/morvantine-webview"), broken })
    {
        open(baseOptions(), std::make_unique<LinuxWebViewBackend>(helper));
        EXPECT_FALSE(engineOutcome().has_value()) << helper.getFullPathName();
        EXPECT_FALSE(view->getBackend().isAvailable());
        view->goToURL(WebViewComponent::getResourceProviderRoot());
        const auto outcome = evaluate("1 + 1");
        EXPECT_FALSE(outcome.result.has_value());
        EXPECT_TRUE(outcome.error.has_value());
        pumpFor(100);
        EXPECT_TRUE(view->loaded.isEmpty());
        view.reset();
    }
}

TEST_F(WebViewTest, ACrashedHelperLeavesTheHostRunning)
{
    openPage(baseOptions());
    const auto pid = linuxBackend().getHelperProcessId();

    std::optional<EvaluationResult> pending;
    view->evaluateJavascript(slowScript, [&](const EvaluationResult& result) { pending = result; });
    pumpFor(50);
    const auto xErrorsBefore = quietXErrorCount();
    kill(pid, SIGKILL);

    EXPECT_TRUE(pumpUntil([&] { return ! view->getBackend().isAvailable(); }));
    ASSERT_TRUE(pumpUntil([&] { return pending.has_value(); }));
    EXPECT_TRUE(pending->error.has_value());

    // Still usable as a component: it answers, resizes and goes away quietly.
    EXPECT_TRUE(evaluate("1").error.has_value());
    view->setBounds(0, 0, 300, 200);
    pumpFor(100);
    view.reset();
    window.repaint();
    pumpFor(100);
    EXPECT_FALSE(processExists(pid));
    // Touching the window the helper took with it raised X errors: the view
    // handled them itself, as a host may have no handler of its own.
    EXPECT_EQ(quietXErrorCount(), xErrorsBefore);
}
