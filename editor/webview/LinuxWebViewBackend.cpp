#include "LinuxWebViewBackend.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <juce_gui_extra/juce_gui_extra.h>

#include "HelperProtocol.h"
#include "Spawn.h"
#include "XErrorTrap.h"

using webview_protocol::Message;
using webview_protocol::MessageType;

namespace
{
constexpr const char* helperName = "morvantine-webview";
// The descriptor the helper finds its end of the socket on.
constexpr int helperSocketFd = 3;

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

std::string toUtf8(const juce::String& text)
{
    return text.toStdString();
}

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

std::optional<juce::String> runVersionQuery(const juce::File& helper)
{
    if (! helper.existsAsFile())
        return std::nullopt;

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;

    SpawnSetup setup;
    setup.stdinFromNull();
    setup.placeDescriptor(pipeFds[1], 1);
    setup.closeFrom(3);
    const auto pid = setup.spawn(helper.getFullPathName().toStdString(), { "--version" });
    close(pipeFds[1]);
    if (pid < 0)
    {
        close(pipeFds[0]);
        return std::nullopt;
    }

    std::string output;
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            break;
        pollfd readable { pipeFds[0], POLLIN, 0 };
        const auto ready = poll(&readable, 1, static_cast<int>(deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char chunk[256];
        const auto got = read(pipeFds[0], chunk, sizeof chunk);
        if (got <= 0 || output.size() > 4096)
            break;
        output.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);

    int status = 0;
    bool exited = false;
    while (! exited && juce::Time::getMillisecondCounter() < deadline)
    {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (! exited)
            usleep(2000);
    }
    if (! exited)
    {
        endHelper(pid);
        return std::nullopt;
    }

    const auto version = fromUtf8(output).trim();
    if (! WIFEXITED(status) || WEXITSTATUS(status) != 0 || version.isEmpty())
        return std::nullopt;
    return version;
}

//==============================================================================
// The socket to the helper, served by one thread, so the message thread never
// blocks on a slow or stuck helper. Whatever arrives is handed to onIncoming
// on that thread; nothing means the helper has gone.
class HelperConnection
{
public:
    using IncomingHandler = std::function<void(std::optional<Message>)>;

    HelperConnection(int socketFd, IncomingHandler handler)
        : socket(socketFd), wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), onIncoming(std::move(handler))
    {
        fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
        thread = std::thread([this] { run(); });
    }

    ~HelperConnection()
    {
        stopping = true;
        signalThread();
        thread.join();
        close(socket);
        close(wake);
    }

    void send(const Message& message)
    {
        {
            std::lock_guard<std::mutex> lock(outgoingLock);
            outgoing.push_back(webview_protocol::encode(message));
        }
        signalThread();
    }

private:
    void signalThread()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake, &one, sizeof one);
    }

    void run()
    {
        webview_protocol::Decoder decoder;
        std::string sending;
        std::size_t sendingOffset = 0;

        for (;;)
        {
            if (sendingOffset == sending.size())
            {
                std::lock_guard<std::mutex> lock(outgoingLock);
                sending.clear();
                sendingOffset = 0;
                if (! outgoing.empty())
                {
                    sending = std::move(outgoing.front());
                    outgoing.pop_front();
                }
            }

            pollfd fds[2] = { { socket, static_cast<short>(POLLIN | (sending.empty() ? 0 : POLLOUT)), 0 },
                              { wake, POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return lost();
            }

            if ((fds[1].revents & POLLIN) != 0)
            {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto got = read(wake, &count, sizeof count);
                if (stopping)
                    return;
            }

            if ((fds[0].revents & POLLOUT) != 0 && ! sending.empty())
            {
                const auto sent = ::send(socket, sending.data() + sendingOffset, sending.size() - sendingOffset,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent > 0)
                    sendingOffset += static_cast<std::size_t>(sent);
                else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    return lost();
            }

            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            {
                char chunk[65536];
                const auto got = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    return lost();
                if (got > 0)
                {
                    decoder.append(chunk, static_cast<std::size_t>(got));
                    while (auto message = decoder.next())
                        onIncoming(std::move(message));
                    if (decoder.isBroken())
                        return lost();
                }
            }
        }
    }

    void lost()
    {
        if (! stopping)
            onIncoming(std::nullopt);
    }

    int socket;
    int wake;
    IncomingHandler onIncoming;
    std::atomic<bool> stopping { false };
    std::mutex outgoingLock;
    std::deque<std::string> outgoing;
    std::thread thread;
};

//==============================================================================
class ViewContainer : public juce::Component
{
public:
    void setEmbedded(juce::Component* component)
    {
        embedded = component;
        if (embedded != nullptr)
        {
            addAndMakeVisible(*embedded);
            embedded->setBounds(getLocalBounds());
        }
    }

    void resized() override
    {
        if (embedded != nullptr)
            embedded->setBounds(getLocalBounds());
    }

private:
    juce::Component* embedded = nullptr;
};

std::mutex versionCacheLock;
std::map<juce::String, juce::String> versionCache;

// Asked once per helper while it works; a missing helper or engine is asked
// again, in case it has been installed since.
std::optional<juce::String> cachedVersionQuery(const juce::File& helper)
{
    const auto key = helper.getFullPathName();
    std::lock_guard<std::mutex> lock(versionCacheLock);
    if (auto found = versionCache.find(key); found != versionCache.end())
        return found->second;
    auto version = runVersionQuery(helper);
    if (version.has_value())
        versionCache[key] = *version;
    return version;
}
} // namespace

//==============================================================================
class LinuxWebViewBackend::Impl
{
public:
    explicit Impl(const juce::File& helper) : helperExecutable(helper) {}

    ~Impl()
    {
        // From here on nothing reaches the client, and pending completions
        // are dropped without being called.
        self.reset();
        pendingEvaluations.clear();
        removeEmbedded();
        connection.reset();
        endHelper(helperPid);
    }

    void attach(WebViewBackendClient& newClient, const WebViewOptions& options)
    {
        client = &newClient;
        if (! cachedVersionQuery(helperExecutable).has_value())
            return;

        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;

        SpawnSetup setup;
        setup.stdinFromNull();
        setup.placeDescriptor(fds[1], helperSocketFd);
        setup.closeFrom(helperSocketFd + 1);
        helperPid = setup.spawn(helperExecutable.getFullPathName().toStdString(), { "--socket", std::to_string(helperSocketFd) });
        close(fds[1]);
        if (helperPid < 0)
        {
            close(fds[0]);
            return;
        }

        std::weak_ptr<Impl*> weakSelf = self;
        connection = std::make_unique<HelperConnection>(fds[0], [weakSelf](std::optional<Message> message) {
            juce::MessageManager::callAsync([weakSelf, message = std::move(message)] {
                if (auto alive = weakSelf.lock())
                    (*alive)->received(message);
            });
        });
        connected = true;

        std::vector<std::string> init { toUtf8(WebViewComponent::getResourceProviderRoot()),
                                        dataFolderFor(options.userDataFolder),
                                        options.nativeIntegration ? "1" : "0" };
        for (const auto& script : options.userScripts)
            init.push_back(toUtf8(script));
        connection->send(webview_protocol::makeMessage(MessageType::init, 0, std::move(init)));
    }

    juce::Component* getViewComponent() { return &container; }

    void goToURL(const juce::String& url)
    {
        if (connected)
            connection->send(webview_protocol::makeMessage(MessageType::navigate, 0, { toUtf8(url) }));
    }

    void evaluateJavascript(const juce::String& script, EvaluationCallback callback)
    {
        if (! connected)
        {
            if (callback != nullptr)
            {
                std::weak_ptr<Impl*> weakSelf = self;
                juce::MessageManager::callAsync([weakSelf, callback = std::move(callback)] {
                    if (weakSelf.lock() != nullptr)
                        callback(unavailableResult());
                });
            }
            return;
        }

        const auto id = nextEvaluationId++;
        if (callback != nullptr)
            pendingEvaluations[id] = std::move(callback);
        connection->send(webview_protocol::makeMessage(MessageType::evaluate, id, { toUtf8(script) }));
    }

    bool isAvailable() const { return connected; }
    int getHelperProcessId() const { return connected ? static_cast<int>(helperPid) : -1; }

private:
    static std::string dataFolderFor(const juce::File& folder)
    {
        // No folder: keep nothing rather than let WebKit pick a place.
        return folder == juce::File() ? std::string() : toUtf8(folder.getFullPathName());
    }

    static EvaluationResult unavailableResult()
    {
        EvaluationResult result;
        result.error = "the web view is not available";
        return result;
    }

    void send(MessageType type, std::uint32_t id, std::vector<std::string> fields)
    {
        if (connected)
            connection->send(webview_protocol::makeMessage(type, id, std::move(fields)));
    }

    // On the message thread. Every call into the client may end with this
    // back end destroyed, so each is followed by a check of `self`.
    void received(const std::optional<Message>& message)
    {
        if (! message.has_value())
            return helperLost();

        std::weak_ptr<Impl*> weakSelf = self;
        const auto& m = *message;
        try
        {
            switch (m.type)
            {
                case MessageType::ready:
                    embed(std::stoul(m.field(0)));
                    break;

                case MessageType::resourceRequest:
                {
                    auto resource = client->provideResource(fromUtf8(m.field(0)));
                    if (weakSelf.expired())
                        return;
                    if (resource.has_value())
                        send(MessageType::resourceReply, m.id,
                             { toUtf8(resource->mimeType),
                               std::string(reinterpret_cast<const char*>(resource->data.data()),
                                           resource->data.size()) });
                    else
                        send(MessageType::resourceReply, m.id, {});
                    break;
                }

                case MessageType::navigationRequest:
                {
                    const bool allowed = client->navigationRequested(fromUtf8(m.field(0)));
                    if (! weakSelf.expired())
                        send(MessageType::navigationReply, m.id, { allowed ? "1" : "0" });
                    break;
                }

                case MessageType::newWindow:
                    client->newWindowRequested(fromUtf8(m.field(0)));
                    break;

                case MessageType::pageEvent:
                    client->deliverEvent(fromUtf8(m.field(0)), fromUtf8(m.field(1)));
                    break;

                case MessageType::pageLoaded:
                    client->pageLoaded(fromUtf8(m.field(0)));
                    break;

                case MessageType::evaluationResult:
                    completeEvaluation(m);
                    break;

                default:
                    break;
            }
        }
        catch (...)
        {
            // Nothing may reach the host's message loop. A refused resource or
            // a cancelled navigation is the safe outcome of a failed answer.
            if (weakSelf.expired())
                return;
            if (m.type == MessageType::resourceRequest)
                send(MessageType::resourceReply, m.id, {});
            else if (m.type == MessageType::navigationRequest)
                send(MessageType::navigationReply, m.id, { "0" });
        }
    }

    void completeEvaluation(const Message& m)
    {
        auto found = pendingEvaluations.find(m.id);
        if (found == pendingEvaluations.end())
            return;
        auto callback = std::move(found->second);
        pendingEvaluations.erase(found);

        EvaluationResult result;
        if (m.field(0) == "ok")
            result.result = m.field(1).empty() ? juce::var() : juce::JSON::fromString(fromUtf8(m.field(1)));
        else
            result.error = fromUtf8(m.field(1));
        callback(result);
    }

    void embed(unsigned long windowId)
    {
        if (embedded != nullptr || windowId == 0)
            return;
        embedded = std::make_unique<juce::XEmbedComponent>(windowId, true, false);
        container.setEmbedded(embedded.get());
    }

    void removeEmbedded()
    {
        if (embedded == nullptr)
            return;
        container.setEmbedded(nullptr);
        container.removeAllChildren();
        runWithXErrorsIgnored([this] { embedded->removeClient(); });

        // JUCE's XEmbedComponent posts calls to itself when its client is
        // resized; deleting it behind those keeps them from reaching a dead
        // object. If the queue is dropped unrun (shutdown), it is left alone:
        // the X display may already be gone.
        struct DeferredDelete
        {
            std::unique_ptr<juce::XEmbedComponent> component;
            bool ran = false;
            ~DeferredDelete()
            {
                if (! ran)
                    component.release();
            }
        };
        auto pending = std::make_shared<DeferredDelete>();
        pending->component = std::move(embedded);
        juce::MessageManager::callAsync([pending] {
            pending->ran = true;
            runWithXErrorsIgnored([&] { pending->component.reset(); });
        });
    }

    void helperLost()
    {
        if (! connected)
            return;
        connected = false;
        removeEmbedded();
        if (waitpid(helperPid, nullptr, WNOHANG) == helperPid)
            helperPid = -1;

        // Nobody is left to answer: every waiting completion gets an error.
        std::weak_ptr<Impl*> weakSelf = self;
        auto waiting = std::move(pendingEvaluations);
        pendingEvaluations.clear();
        for (auto& entry : waiting)
        {
            entry.second(unavailableResult());
            if (weakSelf.expired())
                return;
        }
    }

    juce::File helperExecutable;
    WebViewBackendClient* client = nullptr;
    ViewContainer container;
    std::unique_ptr<juce::XEmbedComponent> embedded;

    pid_t helperPid = -1;
    std::unique_ptr<HelperConnection> connection;
    bool connected = false;

    std::map<std::uint32_t, EvaluationCallback> pendingEvaluations;
    std::uint32_t nextEvaluationId = 1;

    std::shared_ptr<Impl*> self = std::make_shared<Impl*>(this);
};

//==============================================================================
juce::File LinuxWebViewBackend::findHelperExecutable()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<const void*>(&LinuxWebViewBackend::findHelperExecutable), &info) == 0
        || info.dli_fname == nullptr)
        return {};

    const auto binary = juce::String::fromUTF8(info.dli_fname);
    const auto binaryFile = juce::File::isAbsolutePath(binary)
                                ? juce::File(binary)
                                : juce::File::getCurrentWorkingDirectory().getChildFile(binary);
    return binaryFile.getSiblingFile(helperName);
}

LinuxWebViewBackend::LinuxWebViewBackend(const juce::File& helperExecutable)
    : impl(std::make_unique<Impl>(helperExecutable))
{
}

LinuxWebViewBackend::~LinuxWebViewBackend() = default;

void LinuxWebViewBackend::attach(WebViewBackendClient& client, const WebViewOptions& options)
{
    impl->attach(client, options);
}

juce::Component* LinuxWebViewBackend::getViewComponent()
{
    return impl->getViewComponent();
}

void LinuxWebViewBackend::goToURL(const juce::String& url)
{
    impl->goToURL(url);
}

void LinuxWebViewBackend::evaluateJavascript(const juce::String& script, EvaluationCallback callback)
{
    impl->evaluateJavascript(script, std::move(callback));
}

bool LinuxWebViewBackend::isAvailable() const
{
    return impl->isAvailable();
}

int LinuxWebViewBackend::getHelperProcessId() const
{
    return impl->getHelperProcessId();
}

std::optional<juce::String> queryWebRuntimeVersion(const juce::File& helperExecutable)
{
    return cachedVersionQuery(helperExecutable);
}

std::optional<juce::String> queryWebRuntimeVersion()
{
    return queryWebRuntimeVersion(LinuxWebViewBackend::findHelperExecutable());
}

std::unique_ptr<WebViewBackend> createDefaultWebViewBackend()
{
    return std::make_unique<LinuxWebViewBackend>();
}
