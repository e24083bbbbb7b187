/*
 * Wraps WebViewComponent so that navigation to an http or https address outside the resource
 * provider's root opens in the system browser, and every other load goes through pageLoadFilter. A
 * request for a new window opens only such external addresses, through the same path, which also
 * reports each link to onExternalLinkOpened.
 */
#include "TSLWebView.h"

TSLWebView::TSLWebView(const WebViewOptions& options, std::unique_ptr<WebViewBackend> backend,
                       BrowserLauncher launcher)
    : WebViewComponent(options, std::move(backend)),
      launchBrowser(launcher ? std::move(launcher) : BrowserLauncher(launchInSystemBrowser))
{
}

TSLWebView::~TSLWebView() = default;

bool TSLWebView::isExternalUrl(const juce::String& url)
{
    // The scheme is matched ignoring case, the resource provider's root exactly.
    return (url.startsWithIgnoreCase("https://") || url.startsWithIgnoreCase("http://"))
           && ! url.startsWith(getResourceProviderRoot());
}

bool TSLWebView::pageAboutToLoad(const juce::String& newURL)
{
    if (isExternalUrl(newURL))
    {
        openInSystemBrowser(newURL);
        // Returning false keeps the faceplate on its current page.
        return false;
    }
    // Without a filter, every internal load is allowed.
    return pageLoadFilter ? pageLoadFilter(newURL) : true;
}

void TSLWebView::newWindowAttemptingToLoad(const juce::String& newURL)
{
    if (isExternalUrl(newURL))
        openInSystemBrowser(newURL);
}

void TSLWebView::openInSystemBrowser(const juce::String& url)
{
    // Whether a browser started is not our concern: the link is logged and
    // the faceplate stays either way.
    launchBrowser(url);
    if (onExternalLinkOpened)
        onExternalLinkOpened(url);
}
