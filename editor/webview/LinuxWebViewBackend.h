#pragma once

#include <memory>
#include <optional>

#include "WebView.h"

// The web view on Linux: WebKitGTK runs in a helper executable that ships next
// to the plug-in's shared object, started with exec (never a fork of the
// host), and its window is embedded with XEmbed. Plug-in and helper talk over
// a socket pair; see HelperProtocol.h.
class LinuxWebViewBackend : public WebViewBackend
{
public:
    // The helper next to the binary that holds this code.
    static juce::File findHelperExecutable();

    explicit LinuxWebViewBackend(const juce::File& helperExecutable = findHelperExecutable());
    ~LinuxWebViewBackend() override;

    void attach(WebViewBackendClient& client, const WebViewOptions& options) override;
    juce::Component* getViewComponent() override;
    void goToURL(const juce::String& url) override;
    void evaluateJavascript(const juce::String& script, EvaluationCallback callback) override;
    bool isAvailable() const override;
    void setOnScreen(bool onScreen) override;

    // The helper's process id while it runs, else -1.
    int getHelperProcessId() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

// The platform's default back end, made by WebViewComponent when given none.
std::unique_ptr<WebViewBackend> createDefaultWebViewBackend();

