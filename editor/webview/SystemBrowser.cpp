#include <sys/wait.h>

#include <juce_events/juce_events.h>

#include "Spawn.h"
#include "WebView.h"

namespace
{
// The launch goes through `setsid -f`, which starts xdg-open in a session of
// its own and exits at once: xdg-open (and the browser it may wait for) is
// never our child, and the one child there is goes in a moment. It is
// collected from the message loop, never waited for.
void collectWhenDone(pid_t pid, int attemptsLeft)
{
    if (waitpid(pid, nullptr, WNOHANG) != 0 || attemptsLeft == 0)
        return;
    juce::Timer::callAfterDelay(20, [pid, attemptsLeft] { collectWhenDone(pid, attemptsLeft - 1); });
}

bool isHttpAddress(const juce::String& url)
{
    if (! (url.startsWithIgnoreCase("http://") || url.startsWithIgnoreCase("https://")))
        return false;
    // No address has control characters; a page-made one might.
    for (auto c : url)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}
} // namespace

bool launchInSystemBrowser(const juce::String& url)
{
    if (! isHttpAddress(url))
        return false;

    SpawnSetup setup;
    setup.stdinFromNull();
    setup.closeFrom(3);
    setup.startNewSession();
    const auto pid = setup.spawn("setsid", { "-f", "xdg-open", url.toStdString() });
    if (pid < 0)
        return false;
    collectWhenDone(pid, 500);
    return true;
}
