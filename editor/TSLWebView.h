#pragma once

#include <functional>
#include <memory>

#include "WebView.h"

// The faceplate's web view: keeps in-app navigation behind a filter and sends
// every outside http(s) address to the system browser instead.
class TSLWebView : public WebViewComponent
{
public:
    using BrowserLauncher = std::function<bool(const juce::String& url)>;

    // With no back end or launcher given, the platform's own are used.
    explicit TSLWebView(const WebViewOptions& options, std::unique_ptr<WebViewBackend> backend = nullptr,
                        BrowserLauncher launcher = nullptr);
    ~TSLWebView() override;

    bool pageAboutToLoad(const juce::String& newURL) override;
    void newWindowAttemptingToLoad(const juce::String& newURL) override;

    void openInSystemBrowser(const juce::String& url);

    // Called after a URL has been handed to the system browser.
    std::function<void(const juce::String& url)> onExternalLinkOpened;
    // Asked whether an in-app navigation may proceed.
    std::function<bool(const juce::String& url)> pageLoadFilter;

    // An http or https address (any letter case) outside the resource-provider root.
    static bool isExternalUrl(const juce::String& url);

private:
    BrowserLauncher launchBrowser;
};
