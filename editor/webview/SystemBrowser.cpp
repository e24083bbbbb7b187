#include <sys/wait.h>

#include <mutex>
#include <vector>

#include "Spawn.h"
#include "WebView.h"

namespace
{
// xdg-open may run for as long as the browser it starts, so it is not waited
// for; finished launches are collected on the next one.
struct Launches
{
    std::mutex lock;
    std::vector<pid_t> running;

    void add(pid_t pid)
    {
        std::lock_guard<std::mutex> guard(lock);
        collectFinished();
        running.push_back(pid);
    }

    ~Launches() { collectFinished(); }

private:
    void collectFinished()
    {
        std::vector<pid_t> stillRunning;
        for (auto pid : running)
            if (waitpid(pid, nullptr, WNOHANG) == 0)
                stillRunning.push_back(pid);
        running.swap(stillRunning);
    }
};

Launches launches;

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
    const auto pid = setup.spawn("xdg-open", { url.toStdString() });
    if (pid < 0)
        return false;
    launches.add(pid);
    return true;
}
