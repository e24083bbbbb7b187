/*
 * Runs the WebView tests inside a fresh temporary folder. main creates the folder with mkdtemp,
 * points HOME and the XDG folders below it, installs the quiet X error handler, and runs every
 * gtest case while a JUCE GUI initialiser is alive. It then deletes the folder.
 * webview_test::scratch gives tests that same folder.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <juce_events/juce_events.h>

#include "WebViewFixture.h"

void installQuietXErrorHandler();

namespace
{
juce::File scratchFolder;

// WebKit, GTK and the data folder all write below these: keep them out of
// the real home.
void pointUserFoldersAt(const juce::File& folder)
{
    // Each folder is created and limited to its owner (0700) before its variable is set, so the
    // runtime folder has the owner-only mode that XDG expects.
    const auto set = [&](const char* name, const char* child) {
        const auto path = folder.getChildFile(child);
        path.createDirectory();
        chmod(path.getFullPathName().toRawUTF8(), 0700);
        setenv(name, path.getFullPathName().toRawUTF8(), 1);
    };
    set("HOME", "home");
    set("XDG_CACHE_HOME", "home/.cache");
    set("XDG_DATA_HOME", "home/.local/share");
    set("XDG_CONFIG_HOME", "home/.config");
    set("XDG_RUNTIME_DIR", "runtime");
    setenv("NO_AT_BRIDGE", "1", 1);
}
} // namespace

const juce::File& webview_test::scratch()
{
    return scratchFolder;
}

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/mvt-webview-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    scratchFolder = juce::File(pattern);
    pointUserFoldersAt(scratchFolder);
    installQuietXErrorHandler();

    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        // Scoped so JUCE shuts down before the scratch folder is deleted beneath it.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    scratchFolder.deleteRecursively();
    return result;
}
