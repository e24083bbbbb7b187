/*
 * Opens the page in the web view, gives it 1.5 s, then screenshots the whole root window with
 * ImageMagick into the artifacts folder. Two pixels are checked: one 400 px inside the window for
 * the page's background and one half the inset from the corner for the window's own colour. run
 * gives an empty string when a command cannot start or exits non-zero, so a failing tool shows as
 * a mismatch.
 */
#include "WebViewFixture.h"

using namespace webview_test;

namespace
{
juce::String run(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start(command))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(10000);
    return process.getExitCode() == 0 ? output.trim() : juce::String();
}

juce::String pixelAt(const juce::File& image, int x, int y)
{
    return run({ "convert-im6.q16", image.getFullPathName(), "-format",
                 "%[fx:int(255*p{" + juce::String(x) + "," + juce::String(y) + "}.r)],"
                     + "%[fx:int(255*p{" + juce::String(x) + "," + juce::String(y) + "}.g)],"
                     + "%[fx:int(255*p{" + juce::String(x) + "," + juce::String(y) + "}.b)]",
                 "info:" });
}
} // namespace

// Saved for a person to look at; the pixels checked here are the page's
// background inside the view and the window's own around it.
TEST_F(WebViewTest, ThePageShowsInsideTheWindow)
{
    openPage(baseOptions());
    pumpFor(1500);

    const juce::File artifacts(MVT_WEBVIEW_ARTIFACTS_DIR);
    artifacts.createDirectory();
    const auto shot = artifacts.getChildFile("webview.png");
    // The old file is deleted first, so existsAsFile proves this run wrote it.
    shot.deleteFile();
    run({ "import", "-window", "root", shot.getFullPathName() });
    ASSERT_TRUE(shot.existsAsFile());

    const auto windowPosition = window.getScreenPosition();
    const auto inView = windowPosition + juce::Point<int>(400, 400);
    const auto inFrame = windowPosition + juce::Point<int>(viewInset / 2, viewInset / 2);
    EXPECT_EQ(pixelAt(shot, inView.x, inView.y), "30,144,255") << "the page's background";
    EXPECT_EQ(pixelAt(shot, inFrame.x, inFrame.y), "48,48,48") << "the window around the view";
}
