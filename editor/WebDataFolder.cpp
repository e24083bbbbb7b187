/*
 * Nests maker, product, WebView2 and a version-and-build-stamp folder under the user data root, so
 * each build keeps its own browser data.
 */
#include "WebDataFolder.h"

#include <cstdlib>

#include "BuildIdentity.h"

namespace
{
juce::File userApplicationDataFolder()
{
    // A relative $XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return juce::File(juce::String::fromUTF8(xdg));
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
}
} // namespace

juce::File getWebViewDataFolder()
{
    return userApplicationDataFolder()
        .getChildFile(BuildIdentity::makerName)
        .getChildFile(BuildIdentity::productId)
        .getChildFile("WebView2")
        .getChildFile(juce::String(BuildIdentity::version) + "-" + BuildIdentity::buildStamp);
}
