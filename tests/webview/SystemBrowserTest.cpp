/*
 * Checks that launchInSystemBrowser hands http and https addresses to xdg-open unchanged, as
 * exactly one argument, and turns every other address away. A FakeXdgOpen puts a shell script
 * named xdg-open in a scratch folder at the front of PATH for as long as it lives. The script
 * writes each argument it gets to a temporary file and then renames that file to the record, so
 * arguments() sees either a whole record or none at all. Each test makes its FakeXdgOpen before it
 * launches anything.
 */
#include "WebViewFixture.h"

#include <stdlib.h>

using namespace webview_test;

namespace
{
// A fake xdg-open first on PATH that writes each argument it got on a line.
class FakeXdgOpen
{
public:
    FakeXdgOpen()
    {
        bin.createDirectory();
        auto script = bin.getChildFile("xdg-open");
        // Writing to ".tmp" and then moving it means the record only appears once every line is in
        // it, so polling for its existence never reads a partial list.
        script.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record.getFullPathName()
                               + ".tmp\"\nmv \"" + record.getFullPathName() + ".tmp\" \"" + record.getFullPathName()
                               + "\"\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        oldPath = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
        // Putting the scratch folder first makes this script the xdg-open that gets found, ahead
        // of any real one. The 1 overwrites the current PATH.
        setenv("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeXdgOpen() { setenv("PATH", oldPath.toRawUTF8(), 1); }

    // The arguments of the last launch, once it has run.
    std::optional<juce::StringArray> arguments(int timeoutMs)
    {
        // Gives nullopt when no launch has written a record within the timeout, which is how the
        // refusing test shows that nothing was started.
        if (! pumpUntil([&] { return record.existsAsFile(); }, timeoutMs))
            return std::nullopt;
        juce::StringArray lines;
        record.readLines(lines);
        // The trailing newline leaves an empty last line, and removing it lets one address compare
        // equal to StringArray(url). Deleting the record makes the next call wait for a fresh
        // launch.
        lines.removeEmptyStrings(false);
        record.deleteFile();
        return lines;
    }

    juce::File bin = scratch().getChildFile("fake-bin");
    juce::File record = scratch().getChildFile("xdg-open-argv");
    juce::String oldPath;
};
} // namespace

TEST(SystemBrowser, HandsTheAddressToXdgOpenAsOneArgumentWithNoShell)
{
    FakeXdgOpen xdgOpen;
    const auto marker = scratch().getChildFile("shell-ran");

    // The last three addresses carry $(...), quotes and backticks around a touch of the marker
    // file, so any shell expanding them would create that file.
    for (const auto& url : { juce::String("https://example.com/a?b=1&c=2#frag"),
                                    juce::String("HTTP://EXAMPLE.COM/UPPER"),
                                    "https://example.com/$(touch " + marker.getFullPathName() + ")",
                                    "https://example.com/'; touch " + marker.getFullPathName() + "; echo '",
                                    "https://example.com/`touch " + marker.getFullPathName() + "` \"quoted\" spaced" })
    {
        ASSERT_TRUE(launchInSystemBrowser(url)) << url;
        const auto arguments = xdgOpen.arguments(5000);
        ASSERT_TRUE(arguments.has_value()) << url;
        EXPECT_EQ(*arguments, juce::StringArray(url)) << url;
    }
    EXPECT_FALSE(marker.exists()) << "a shell ran part of an address";
}

TEST(SystemBrowser, RefusesAnythingButHttpAndHttps)
{
    FakeXdgOpen xdgOpen;
    // Covers other schemes, a leading "-", an empty string, and a newline inside an otherwise
    // valid https address.
    for (const char* url : { "file:///etc/passwd", "javascript:alert(1)", "morvantine://app/", "ftp://example.com/",
                             "mailto:someone@example.com", "-https://example.com", "", "https://exam\nple.com" })
    {
        EXPECT_FALSE(launchInSystemBrowser(url)) << url;
    }
    EXPECT_FALSE(xdgOpen.arguments(300).has_value());
}
