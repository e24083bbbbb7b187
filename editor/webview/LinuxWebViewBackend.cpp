#include "LinuxWebViewBackend.h"

#include <dlfcn.h>

#include <map>

#include <juce_gui_extra/juce_gui_extra.h>

#include "HelperProcess.h"
#include "HelperProtocol.h"
#include "X11Windows.h"
#include "XErrorTrap.h"

using webview_protocol::Message;
using webview_protocol::MessageType;

namespace
{
constexpr const char* helperName = "morvantine-webview";

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

std::string toUtf8(const juce::String& text)
{
    return text.toStdString();
}

//==============================================================================
class ViewContainer : public juce::Component
{
public:
    ViewContainer() { setOpaque(false); }

    void setBackground(std::optional<juce::Colour> colour)
    {
        background = colour;
        setOpaque(colour.has_value() && colour->isOpaque());
    }

    // Seen only until the engine's window is placed over it.
    void paint(juce::Graphics& g) override
    {
        if (background.has_value())
            g.fillAll(*background);
    }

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
    std::optional<juce::Colour> background;
};

} // namespace

//==============================================================================
class LinuxWebViewBackend::Impl : private HelperProcess::ViewClient
{
public:
    explicit Impl(const juce::File& helper) : helperExecutable(helper) {}

    ~Impl() override
    {
        // From here on nothing reaches the client, and pending completions
        // are dropped without being called.
        self.reset();
        pendingEvaluations.clear();
        releaseKeysHeldAtHost();
        removeEmbedded();
        if (helper != nullptr)
            helper->removeView(viewId);
    }

    void attach(WebViewBackendClient& newClient, const WebViewOptions& options)
    {
        client = &newClient;
        container.setBackground(options.backgroundColour);
        maxEventPayloadBytes = options.maxEventPayloadBytes;
        viewSetup = { toUtf8(WebViewComponent::getResourceProviderRoot()), dataFolderFor(options.userDataFolder),
                      options.nativeIntegration ? "1" : "0",
                      options.backgroundColour.has_value()
                          ? "#" + toUtf8(options.backgroundColour->toDisplayString(false))
                          : std::string() };
        for (const auto& script : options.userScripts)
            viewSetup.push_back(toUtf8(script));
        // The engine's version comes with the helper's first answer for
        // this view, so nothing here waits for the helper.
        if (! connect())
            client->engineStarted(std::nullopt);
    }

    juce::Component* getViewComponent() { return &container; }

    void goToURL(const juce::String& url)
    {
        lastUrl = toUtf8(url);
        send(MessageType::navigate, 0, { lastUrl });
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
        send(MessageType::evaluate, id, { toUtf8(script) });
    }

    bool isAvailable() const { return connected; }
    // A view whose helper was lost comes back when it is shown again (a
    // host that hides a closed window keeps its editor): a new helper, and
    // the page loaded anew through the editor's navigation hook.
    void setOnScreen(bool onScreen)
    {
        if (onScreen && helperWasLost && connect())
        {
            helperWasLost = false;
            if (! lastUrl.empty())
                send(MessageType::navigate, 0, { lastUrl });
        }
        send(MessageType::visibility, 0, { onScreen ? "1" : "0" });
    }
    int getHelperProcessId() const { return connected ? helper->getProcessId() : -1; }

private:
    bool connect()
    {
        if (helper != nullptr)
            helper->removeView(viewId);
        helper = HelperProcess::forExecutable(helperExecutable);
        if (helper == nullptr)
            return false;
        viewId = helper->addView(*this, maxEventPayloadBytes);
        connected = true;
        send(MessageType::createView, 0, viewSetup);
        return true;
    }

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
            helper->send(webview_protocol::makeMessage(type, viewId, id, std::move(fields)));
    }

    // On the message thread. Every call into the client may end with this
    // back end destroyed, so each is followed by a check of `self`.
    void received(const Message& m) override
    {
        std::weak_ptr<Impl*> weakSelf = self;
        try
        {
            switch (m.type)
            {
                case MessageType::ready:
                    embed(std::stoul(m.field(0)));
                    if (weakSelf.expired())
                        return;
                    engineReported = true;
                    client->engineStarted(fromUtf8(m.field(1)));
                    break;

                case MessageType::unhandledKey:
                    passKeyPressOn(static_cast<unsigned>(std::stoul(m.field(0))),
                                   static_cast<unsigned>(std::stoul(m.field(1))), m.field(2) == "1");
                    break;

                case MessageType::keyReleased:
                    passKeyReleaseOn(static_cast<unsigned>(std::stoul(m.field(0))),
                                     static_cast<unsigned>(std::stoul(m.field(1))));
                    break;

                case MessageType::keyboardLost:
                    releaseKeysHeldAtHost();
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

    // A key press the page left alone goes on to the host's window, and the
    // release follows it there (the editor may have left that window by
    // then): when the key is up already, at once.
    void passKeyPressOn(unsigned keycode, unsigned modifierState, bool stillDown)
    {
        const auto hostWindow = hostWindowOf(container.getPeer());
        sendKeyToHostWindow(hostWindow, true, keycode, modifierState);
        if (stillDown)
            keysHeldAtHost[keycode] = { hostWindow, modifierState };
        else
            sendKeyToHostWindow(hostWindow, false, keycode, modifierState);
    }

    // Only the release of a press that went on: the host never sees a
    // release without its press (the Escape that closed the page's list).
    void passKeyReleaseOn(unsigned keycode, unsigned modifierState)
    {
        const auto held = keysHeldAtHost.find(keycode);
        if (held == keysHeldAtHost.end())
            return;
        sendKeyToHostWindow(held->second.hostWindow, false, keycode, modifierState);
        keysHeldAtHost.erase(held);
    }

    // The release of a key held now will not come this way (the keyboard
    // went to another window, the view or its engine is gone): the host gets
    // it at once rather than a key stuck down.
    void releaseKeysHeldAtHost()
    {
        for (const auto& [keycode, held] : std::exchange(keysHeldAtHost, {}))
            sendKeyToHostWindow(held.hostWindow, false, keycode, held.modifierState);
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
        client->viewEmbedded();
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

    // The view shows its plain background in place of the last picture.
    void helperLost() override
    {
        if (! connected)
            return;
        connected = false;
        helperWasLost = true;
        releaseKeysHeldAtHost();
        removeEmbedded();

        std::weak_ptr<Impl*> weakSelf = self;
        if (! std::exchange(engineReported, true))
        {
            client->engineStarted(std::nullopt);
            if (weakSelf.expired())
                return;
        }

        // Nobody is left to answer: every waiting completion gets an error.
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

    std::shared_ptr<HelperProcess> helper;
    std::uint32_t viewId = 0;
    bool connected = false;
    bool engineReported = false;
    bool helperWasLost = false;
    std::vector<std::string> viewSetup;
    std::optional<std::size_t> maxEventPayloadBytes;
    std::string lastUrl;

    struct HeldKey
    {
        unsigned long hostWindow; // where the press went
        unsigned modifierState;
    };
    std::map<unsigned, HeldKey> keysHeldAtHost;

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

void LinuxWebViewBackend::setOnScreen(bool onScreen)
{
    impl->setOnScreen(onScreen);
}

int LinuxWebViewBackend::getHelperProcessId() const
{
    return impl->getHelperProcessId();
}

std::unique_ptr<WebViewBackend> createDefaultWebViewBackend()
{
    return std::make_unique<LinuxWebViewBackend>();
}
