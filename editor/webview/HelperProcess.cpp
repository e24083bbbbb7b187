#include "HelperProcess.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "HelperConnection.h"
#include "Spawn.h"

using webview_protocol::Message;
using webview_protocol::MessageType;

namespace
{
// The descriptor the helper finds its end of the socket on.
constexpr int helperSocketFd = 3;

// The helper keeps nothing worth a polite shutdown, and WebKit's processes
// end by themselves once it has gone.
void endHelper(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}

// The running helpers by executable. Deleted when JUCE shuts down (the last
// plug-in instance of the process has gone), which ends every helper.
class HelperRegistry : public juce::DeletedAtShutdown
{
public:
    ~HelperRegistry() override { clearSingletonInstance(); }

    std::map<juce::String, std::shared_ptr<HelperProcess>> running;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(HelperRegistry)
};

JUCE_IMPLEMENT_SINGLETON(HelperRegistry)
} // namespace

std::shared_ptr<HelperProcess> HelperProcess::forExecutable(const juce::File& executable)
{
    auto& running = HelperRegistry::getInstance()->running;
    const auto key = executable.getFullPathName();
    if (auto found = running.find(key); found != running.end() && found->second->isRunning())
        return found->second;

    if (! executable.existsAsFile() || access(key.toRawUTF8(), X_OK) != 0)
        return nullptr;

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return nullptr;

    SpawnSetup setup;
    setup.stdinFromNull();
    setup.placeDescriptor(fds[1], helperSocketFd);
    setup.closeFrom(helperSocketFd + 1);
    const auto pid = setup.spawn(key.toStdString(), { "--socket", std::to_string(helperSocketFd) });
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        return nullptr;
    }

    std::shared_ptr<HelperProcess> process(new HelperProcess(key, pid));
    process->connect(fds[0]);
    running[key] = process;
    return process;
}

HelperProcess::HelperProcess(const juce::String& keyToUse, pid_t processId) : key(keyToUse), pid(processId) {}

HelperProcess::~HelperProcess()
{
    stopTimer();
    connection.reset();
    endHelper(pid);
}

void HelperProcess::connect(int socket)
{
    std::weak_ptr<HelperProcess> weakSelf = shared_from_this();
    // The connection ends before this does, so its thread may use it.
    connection = std::make_unique<HelperConnection>(socket, [this, weakSelf](std::optional<Message> message) {
        if (message.has_value() && isOversizedPageEvent(*message))
            return;
        juce::MessageManager::callAsync([weakSelf, message = std::move(message)] {
            if (auto alive = weakSelf.lock())
                alive->received(message);
        });
    });
}

std::uint32_t HelperProcess::addView(ViewClient& client, std::optional<std::size_t> maxEventPayloadBytes)
{
    stopTimer();
    const auto view = nextViewId++;
    views[view] = &client;
    if (maxEventPayloadBytes.has_value())
    {
        const std::lock_guard<std::mutex> lock(limitsLock);
        eventPayloadLimits[view] = *maxEventPayloadBytes;
    }
    return view;
}

void HelperProcess::removeView(std::uint32_t view)
{
    if (views.erase(view) == 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(limitsLock);
        eventPayloadLimits.erase(view);
    }
    send(webview_protocol::makeMessage(MessageType::destroyView, view, 0));
    if (views.empty() && running)
        startTimer(idleGraceMs);
}

void HelperProcess::send(const Message& message)
{
    if (running)
        connection->send(message);
}

bool HelperProcess::isOversizedPageEvent(const Message& message)
{
    if (message.type != MessageType::pageEvent)
        return false;
    const std::lock_guard<std::mutex> lock(limitsLock);
    const auto limit = eventPayloadLimits.find(message.view);
    return limit != eventPayloadLimits.end() && message.field(1).size() > limit->second;
}

void HelperProcess::received(const std::optional<Message>& message)
{
    if (! message.has_value())
        return lost();
    if (auto found = views.find(message->view); found != views.end())
        found->second->received(*message);
}

// Every view shows its plain state; the next one to open starts a new helper.
void HelperProcess::lost()
{
    if (! running)
        return;
    running = false;
    stopTimer();
    const auto keep = shared_from_this();
    retire();
    endHelper(std::exchange(pid, -1));

    std::vector<std::uint32_t> ids;
    for (const auto& entry : views)
        ids.push_back(entry.first);
    for (auto id : ids)
        if (auto found = views.find(id); found != views.end())
            found->second->helperLost();
}

void HelperProcess::timerCallback()
{
    stopTimer();
    if (views.empty())
        retire();
}

// Leaves the registry; the process ends with the last holder, never inside
// one of its own callbacks.
void HelperProcess::retire()
{
    auto* registry = HelperRegistry::getInstanceWithoutCreating();
    if (registry == nullptr)
        return;
    auto found = registry->running.find(key);
    if (found == registry->running.end() || found->second.get() != this)
        return;
    juce::MessageManager::callAsync([retired = std::move(found->second)] {});
    registry->running.erase(found);
}
