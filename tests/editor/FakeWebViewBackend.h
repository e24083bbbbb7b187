#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "WebView.h"

// A scripted stand-in for the web engine. The engine's record outlives the
// back end, so a test can still complete a script after the editor is gone.
struct FakeWebEngine
{
    struct Script
    {
        juce::String text;
        WebViewBackend::EvaluationCallback completion;
    };

    WebViewBackendClient* client = nullptr;
    WebViewOptions options;
    std::vector<juce::String> navigations; // every goToURL, allowed or not
    std::vector<Script> scripts;
    std::vector<bool> onScreenCalls;
    // Off: the engine reports its start at once, as a warm one would.
    bool startsLater = false;

    std::vector<juce::String> queuedLoads;
    bool hasStarted = false;

    // The engine's first answer, when it starts later; like a real one, it
    // loads nothing before it has started.
    void start(const std::optional<juce::String>& version)
    {
        hasStarted = true;
        client->engineStarted(version);
        for (const auto& url : std::exchange(queuedLoads, {}))
            load(url);
    }

    // Like an engine: ask first, then fetch the document of an allowed load.
    void load(const juce::String& url)
    {
        if (client->navigationRequested(url))
        {
            const auto root = WebViewComponent::getResourceProviderRoot();
            if (url.startsWith(root))
                client->provideResource("/" + url.substring(root.length()));
            client->pageLoaded(url);
        }
    }

    // The page side -------------------------------------------------------

    // A page event as the page's JSON text.
    void sendEvent(const juce::String& eventId, const juce::String& payloadJson)
    {
        client->deliverEvent(eventId, payloadJson);
    }

    std::optional<WebResource> request(const juce::String& path) { return client->provideResource(path); }

    // A navigation started by the page (a link, a reload, a script).
    bool navigate(const juce::String& url) { return client->navigationRequested(url); }

    void openWindow(const juce::String& url) { client->newWindowRequested(url); }

    // Scripts -----------------------------------------------------------

    std::vector<juce::String> scriptTexts() const
    {
        std::vector<juce::String> texts;
        for (const auto& script : scripts)
            texts.push_back(script.text);
        return texts;
    }

    std::vector<juce::String> scriptsStartingWith(const juce::String& prefix) const
    {
        std::vector<juce::String> texts;
        for (const auto& script : scripts)
            if (script.text.startsWith(prefix))
                texts.push_back(script.text);
        return texts;
    }

    // Completes every pending script whose text starts with prefix.
    void complete(const juce::String& prefix, const EvaluationResult& result)
    {
        for (auto& script : scripts)
            if (script.completion && script.text.startsWith(prefix))
                std::exchange(script.completion, nullptr)(result);
    }

    static EvaluationResult value(const juce::var& v) { return { v, std::nullopt }; }
    static EvaluationResult error(const juce::String& e) { return { std::nullopt, e }; }
};

class FakeWebViewBackend : public WebViewBackend
{
public:
    explicit FakeWebViewBackend(std::shared_ptr<FakeWebEngine> engineToUse) : engine(std::move(engineToUse)) {}
    ~FakeWebViewBackend() override { engine->client = nullptr; }

    void attach(WebViewBackendClient& client, const WebViewOptions& options) override
    {
        engine->client = &client;
        engine->options = options;
        if (! engine->startsLater)
            client.engineStarted(juce::String("FakeEngine 1.0"));
    }

    juce::Component* getViewComponent() override { return &view; }

    void goToURL(const juce::String& url) override
    {
        engine->navigations.push_back(url);
        if (engine->startsLater && ! engine->hasStarted)
            engine->queuedLoads.push_back(url);
        else
            engine->load(url);
    }

    void evaluateJavascript(const juce::String& script, EvaluationCallback callback) override
    {
        engine->scripts.push_back({ script, std::move(callback) });
    }

    bool isAvailable() const override { return true; }
    void setOnScreen(bool onScreen) override { engine->onScreenCalls.push_back(onScreen); }

private:
    std::shared_ptr<FakeWebEngine> engine;
    juce::Component view;
};
