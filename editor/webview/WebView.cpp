/*
 * Gives WebViewOptions its copy-and-change builders and makes WebViewComponent the go-between of
 * the editor and a WebViewBackend. The constructor attaches the component as the back end's
 * client, and goToURL and evaluateJavascript are passed down to the back end. The back end's
 * reports come back through the private client overrides, which route them to the virtual page
 * hooks, the resource provider, the event listeners and the engine-start callback. The engine's
 * outcome is remembered, so a callback registered after the engine has reported still hears it.
 */
#include "WebView.h"

#include "LinuxWebViewBackend.h"

WebViewOptions WebViewOptions::withResourceProvider(ResourceProvider provider) const
{
    // Each builder changes a copy and leaves this object as it was, so calls chain:
    // options.withUserScript(a).withUserScript(b) holds both scripts, a before b.
    auto copy = *this;
    copy.resourceProvider = std::move(provider);
    return copy;
}

WebViewOptions WebViewOptions::withUserScript(const juce::String& script) const
{
    auto copy = *this;
    copy.userScripts.add(script);
    return copy;
}

WebViewOptions WebViewOptions::withEventListener(const juce::Identifier& eventId, EventListener listener) const
{
    auto copy = *this;
    // A second listener for the same id replaces the first.
    copy.eventListeners[eventId] = std::move(listener);
    return copy;
}

WebViewOptions WebViewOptions::withNativeIntegrationEnabled(bool enabled) const
{
    auto copy = *this;
    copy.nativeIntegration = enabled;
    return copy;
}

WebViewOptions WebViewOptions::withKeepPageLoadedWhenBrowserIsHidden() const
{
    auto copy = *this;
    copy.keepPageLoadedWhenHidden = true;
    return copy;
}

WebViewOptions WebViewOptions::withUserDataFolder(const juce::File& folder) const
{
    auto copy = *this;
    copy.userDataFolder = folder;
    return copy;
}

WebViewOptions WebViewOptions::withBackgroundColour(juce::Colour colour) const
{
    auto copy = *this;
    copy.backgroundColour = colour;
    return copy;
}

WebViewOptions WebViewOptions::withMaxEventPayloadBytes(std::size_t bytes) const
{
    auto copy = *this;
    copy.maxEventPayloadBytes = bytes;
    return copy;
}

//==============================================================================
WebViewComponent::WebViewComponent(const WebViewOptions& optionsToUse, std::unique_ptr<WebViewBackend> backendToUse)
    : options(optionsToUse),
      backend(backendToUse != nullptr ? std::move(backendToUse) : createDefaultWebViewBackend())
{
    // attach comes before the view component is asked for, so a back end can make its view while
    // attaching.
    backend->attach(*this, options);
    if (auto* view = backend->getViewComponent())
        addAndMakeVisible(view);
}

WebViewComponent::~WebViewComponent()
{
    // The view is taken out of the child list before the back end that handed it out is destroyed.
    removeAllChildren();
    backend.reset();
}

void WebViewComponent::goToURL(const juce::String& url)
{
    backend->goToURL(url);
}

void WebViewComponent::evaluateJavascript(const juce::String& script, EvaluationCallback callback)
{
    backend->evaluateJavascript(script, std::move(callback));
}

juce::String WebViewComponent::getResourceProviderRoot()
{
    return "morvantine://app/";
}

bool WebViewComponent::pageAboutToLoad(const juce::String&)
{
    return true;
}

void WebViewComponent::newWindowAttemptingToLoad(const juce::String&) {}

void WebViewComponent::pageFinishedLoading(const juce::String&) {}

void WebViewComponent::resized()
{
    if (auto* view = backend->getViewComponent())
        view->setBounds(getLocalBounds());
}

std::optional<WebResource> WebViewComponent::provideResource(const juce::String& path)
{
    // With no provider, every request is answered with nothing.
    if (options.resourceProvider == nullptr)
        return std::nullopt;
    return options.resourceProvider(path);
}

void WebViewComponent::deliverEvent(const juce::String& eventId, const juce::String& payloadJson)
{
    // juce::Identifier is not meant to be made from an empty string, so such events are dropped
    // before the lookup.
    if (eventId.isEmpty())
        return;
    const auto listener = options.eventListeners.find(juce::Identifier(eventId));
    // An id never registered, or registered with a null listener, drops the event silently.
    if (listener == options.eventListeners.end() || listener->second == nullptr)
        return;
    // The page side stringifies the object, so a NaN or Infinity arrives as null.
    listener->second(juce::JSON::fromString(payloadJson));
}

bool WebViewComponent::navigationRequested(const juce::String& url)
{
    return pageAboutToLoad(url);
}

void WebViewComponent::newWindowRequested(const juce::String& url)
{
    newWindowAttemptingToLoad(url);
}

void WebViewComponent::pageLoaded(const juce::String& url)
{
    pageFinishedLoading(url);
}

void WebViewComponent::whenEngineStarted(std::function<void(const std::optional<juce::String>&)> callback)
{
    // engineOutcome is an optional of an optional: an empty outer value means no report yet, while
    // an outer value holding nothing means the engine failed, so a late caller hears of a failure
    // too.
    if (engineOutcome.has_value())
    {
        if (callback != nullptr)
            callback(*engineOutcome);
        return;
    }
    // Only one callback is kept; a second call before the engine reports replaces the first.
    engineStartedCallback = std::move(callback);
}

void WebViewComponent::engineStarted(const std::optional<juce::String>& version)
{
    // Reports after the first are ignored, so the outcome is set only once.
    if (engineOutcome.has_value())
        return;
    engineOutcome = version;
    // std::exchange empties the stored callback before it runs, so it runs at most once and is not
    // kept afterwards.
    if (auto callback = std::exchange(engineStartedCallback, nullptr))
        callback(version);
}

void WebViewComponent::viewEmbedded()
{
    if (onViewEmbedded != nullptr)
        onViewEmbedded();
}
