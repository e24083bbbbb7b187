#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

// An embedded web view with the facilities the editor needs: a page served
// from memory by a resource provider, a user script run before the page's own,
// page events delivered to listeners, script evaluation with a completion and
// navigation hooks. The platform part lives behind WebViewBackend, so the
// editor's logic is the same code whether the engine is real or a test double.

struct WebResource
{
    std::vector<std::byte> data;
    juce::String mimeType;
};

// Result of evaluating a script: either a value or an error text.
struct EvaluationResult
{
    std::optional<juce::var> result;
    std::optional<juce::String> error;
};

class WebViewOptions
{
public:
    using ResourceProvider = std::function<std::optional<WebResource>(const juce::String& path)>;
    using EventListener = std::function<void(juce::var payload)>;

    WebViewOptions withResourceProvider(ResourceProvider provider) const;
    WebViewOptions withUserScript(const juce::String& script) const;
    WebViewOptions withEventListener(const juce::Identifier& eventId, EventListener listener) const;
    WebViewOptions withNativeIntegrationEnabled(bool enabled = true) const;
    WebViewOptions withKeepPageLoadedWhenBrowserIsHidden() const;
    WebViewOptions withUserDataFolder(const juce::File& folder) const;
    // What the view shows until the page paints, in place of the engine's white.
    WebViewOptions withBackgroundColour(juce::Colour colour) const;
    // Page events whose payload (as JSON) is larger are dropped before they
    // reach the message thread, where parsing them would hold the host.
    WebViewOptions withMaxEventPayloadBytes(std::size_t bytes) const;

    ResourceProvider resourceProvider;
    juce::StringArray userScripts;
    std::map<juce::Identifier, EventListener> eventListeners;
    bool nativeIntegration = false;
    bool keepPageLoadedWhenHidden = false; // the Linux back end never unloads a hidden page
    juce::File userDataFolder;
    std::optional<juce::Colour> backgroundColour;
    std::optional<std::size_t> maxEventPayloadBytes;
};

// What a back end reports to its component. Every call arrives on the
// message thread, and never after the component is gone.
class WebViewBackendClient
{
public:
    virtual ~WebViewBackendClient() = default;
    // path is the part after the resource-provider root, "" or starting with "/".
    virtual std::optional<WebResource> provideResource(const juce::String& path) = 0;
    // A page event from the top document at the resource-provider root only.
    virtual void deliverEvent(const juce::String& eventId, const juce::String& payloadJson) = 0;
    // Main-frame navigation; false cancels it. WebKitGTK 2.50's API does not
    // say which frame navigates, so there frame navigations come here too.
    virtual bool navigationRequested(const juce::String& url) = 0;
    virtual void newWindowRequested(const juce::String& url) = 0;
    virtual void pageLoaded(const juce::String& url) = 0;
    // Once: the engine runs (its version) or could not be started (nothing).
    virtual void engineStarted(const std::optional<juce::String>& version) = 0;
    // The engine's native view has just been placed in the view component.
    virtual void viewEmbedded() {}
};

// The platform part of a web view.
class WebViewBackend
{
public:
    using EvaluationCallback = std::function<void(const EvaluationResult&)>;

    virtual ~WebViewBackend() = default;
    // Called once by the component before anything else.
    virtual void attach(WebViewBackendClient& client, const WebViewOptions& options) = 0;
    // The component that shows the page (placed to fill the web view).
    virtual juce::Component* getViewComponent() = 0;
    virtual void goToURL(const juce::String& url) = 0;
    // A null callback means the result is not wanted.
    virtual void evaluateJavascript(const juce::String& script, EvaluationCallback callback) = 0;
    // False when the engine could not be started (the view then stays empty).
    virtual bool isAvailable() const = 0;
    // A page that is not on screen stops painting and animating.
    virtual void setOnScreen(bool) {}
};

class WebViewComponent : public juce::Component, private WebViewBackendClient
{
public:
    using EvaluationCallback = WebViewBackend::EvaluationCallback;

    // With no back end given, the platform's default one is made.
    explicit WebViewComponent(const WebViewOptions& options, std::unique_ptr<WebViewBackend> backend = nullptr);
    ~WebViewComponent() override;

    void goToURL(const juce::String& url);
    void evaluateJavascript(const juce::String& script, EvaluationCallback callback = nullptr);

    // The origin of everything the resource provider serves, ending in "/":
    // "morvantine://app/".
    static juce::String getResourceProviderRoot();

    // Asked for every main-frame navigation (on Linux, frame navigations
    // too); return false to cancel it.
    virtual bool pageAboutToLoad(const juce::String& newURL);
    // A page asked for a new window; it is never opened.
    virtual void newWindowAttemptingToLoad(const juce::String& newURL);
    virtual void pageFinishedLoading(const juce::String& url);

    WebViewBackend& getBackend() { return *backend; }
    void resized() override;

    // Called with the engine's version once it runs, or with nothing when it
    // could not start; at once when that is already known.
    void whenEngineStarted(std::function<void(const std::optional<juce::String>&)> callback);
    // Called each time the engine's native view is placed.
    std::function<void()> onViewEmbedded;

private:
    std::optional<WebResource> provideResource(const juce::String& path) override;
    void deliverEvent(const juce::String& eventId, const juce::String& payloadJson) override;
    bool navigationRequested(const juce::String& url) override;
    void newWindowRequested(const juce::String& url) override;
    void pageLoaded(const juce::String& url) override;
    void engineStarted(const std::optional<juce::String>& version) override;
    void viewEmbedded() override;

    WebViewOptions options;
    std::optional<std::optional<juce::String>> engineOutcome;
    std::function<void(const std::optional<juce::String>&)> engineStartedCallback;
    std::unique_ptr<WebViewBackend> backend;
};

// Hands an http or https address to the desktop's browser as one argument,
// with no shell in between. Returns false when it could not be started.
bool launchInSystemBrowser(const juce::String& url);
