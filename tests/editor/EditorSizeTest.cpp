// Size limits, the aspect held during drags, the one correction of an
// off-aspect host size and the resize-storm guard.

#include <algorithm>

#include "EditorFixture.h"

namespace
{
juce::Rectangle<int> constrained(TSLSizeConstrainer& constrainer, int w, int h)
{
    juce::Rectangle<int> bounds(0, 0, w, h);
    constrainer.checkBounds(bounds, { 0, 0, 1376, 768 }, {}, false, false, true, true);
    return bounds;
}

juce::Rectangle<int> webViewBounds(juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* view = dynamic_cast<TSLWebView*>(child))
            return view->getBounds();
    return {};
}

TSLSizeConstrainer& constrainerOf(MVTAudioProcessorEditor& editor)
{
    return *dynamic_cast<TSLSizeConstrainer*>(editor.getConstrainer());
}
} // namespace

TEST(TSLSizeConstrainer, HoldsTheAspectOnlyDuringADragAndAlwaysTheLimits)
{
    TSLSizeConstrainer constrainer;
    constrainer.setSizeLimits(344, 192, 2752, 1536);
    constrainer.lockedAspectRatio = 2752.0 / 1536.0;
    int ends = 0;
    constrainer.onResizeEnd = [&] { ++ends; };

    EXPECT_EQ(constrained(constrainer, 2000, 228), juce::Rectangle<int>(0, 0, 2000, 228));
    EXPECT_EQ(constrained(constrainer, 5000, 100), juce::Rectangle<int>(0, 0, 2752, 192));

    constrainer.resizeStart();
    EXPECT_TRUE(constrainer.userIsResizing);
    const auto dragged = constrained(constrainer, 1600, 700);
    EXPECT_NEAR(double(dragged.getWidth()) / dragged.getHeight(), 43.0 / 24.0, 0.01) << dragged.toString();
    const auto huge = constrained(constrainer, 4000, 4000);
    EXPECT_LE(huge.getWidth(), 2752);
    EXPECT_LE(huge.getHeight(), 1536);
    EXPECT_EQ(constrainer.getFixedAspectRatio(), 0.0); // never kept between calls
    constrainer.resizeEnd();

    EXPECT_FALSE(constrainer.userIsResizing);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(constrained(constrainer, 2000, 228), juce::Rectangle<int>(0, 0, 2000, 228));
}

TEST_F(EditorTest, AnOffAspectHostSizeIsCorrectedOnceAsynchronously)
{
    struct Case
    {
        int w, h;
        int expectedW, expectedH; // equal to w, h: no correction
    };
    const Case cases[] = {
        { 1000, 700, 1000, 558 },  { 2000, 228, 408, 228 },  { 1376, 776, 1376, 768 },
        { 344, 1536, 344, 192 },   { 2752, 400, 717, 400 },  { 1920, 1080, 1920, 1080 },
        { 1376, 770, 1376, 770 },  { 1376, 768, 1376, 768 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.w) + "x" + juce::String(c.h));
        open();
        editor->setSize(c.w, c.h);
        const bool corrects = c.expectedW != c.w || c.expectedH != c.h;
        if (corrects)
            EXPECT_EQ(lastTrace(), "[SIZE] host size " + juce::String(c.w) + "x" + juce::String(c.h)
                                       + " is off-aspect: one correction to " + juce::String(c.expectedW) + "x"
                                       + juce::String(c.expectedH));
        else
            EXPECT_FALSE(lastTrace().startsWith("[SIZE]"));

        EXPECT_EQ(editor->getWidth(), c.w); // not yet: the correction is posted
        pump();
        EXPECT_EQ(editor->getWidth(), c.expectedW);
        EXPECT_EQ(editor->getHeight(), c.expectedH);
        EXPECT_EQ(webViewBounds(*editor), juce::Rectangle<int>(0, 0, c.expectedW, c.expectedH));
        editor.reset();
    }
}

TEST_F(EditorTest, OnlyOneCorrectionUntilTheUserHasDraggedTheCorner)
{
    open();
    editor->setSize(1000, 700);
    pump();
    EXPECT_EQ(editor->getHeight(), 558);

    editor->setSize(1000, 800);
    pump();
    EXPECT_EQ(editor->getHeight(), 800);
    const auto lines = trace();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.startsWith("[SIZE]"); }), 1);

    // During a drag nothing is corrected; its end re-arms the correction.
    auto& constrainer = constrainerOf(*editor);
    constrainer.resizeStart();
    editor->setSize(900, 900);
    pump();
    EXPECT_EQ(editor->getHeight(), 900);
    constrainer.resizeEnd();
    editor->setSize(1000, 700);
    pump();
    EXPECT_EQ(editor->getHeight(), 558);
}

TEST_F(EditorTest, ACorrectionOutlivedByItsEditorDoesNothing)
{
    open();
    editor->setSize(1000, 700);
    editor.reset();
    const auto linesBefore = trace();
    ASSERT_EQ(std::count_if(linesBefore.begin(), linesBefore.end(), [](auto& l) { return l.startsWith("[SIZE]"); }), 1);
    pump(); // must not touch the deleted editor
    EXPECT_EQ(trace(), linesBefore);

    // Nor does it reach the next editor.
    open();
    const auto fresh = editor->getBounds();
    pump();
    EXPECT_EQ(editor->getBounds(), fresh);
    EXPECT_NE(editor->getHeight(), 558);
}

TEST_F(EditorTest, AResizeStormStopsTheEditorsOwnResizingForGood)
{
    open(); // the first size counts as one resize in the window
    editor->setSize(1000, 700); // off-aspect: a correction is posted
    for (int i = 0; i < 48; ++i)
        editor->setSize(1376 + (i % 2) * 10, 768);

    const juce::String stormLine =
        "[LOOP GUARD] resize storm: 50 resizes within 2 s (now 1386x768); editor-initiated resizing stopped";
    auto storms = [&] {
        const auto lines = trace();
        return std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.contains("resize storm"); });
    };
    // The 50th resize is the last of the loop.
    EXPECT_EQ(lastTrace(), stormLine);
    EXPECT_EQ(storms(), 1);

    editor->setSize(1000, 700);
    pump(); // the posted correction is dropped, and no new one is made
    EXPECT_EQ(editor->getWidth(), 1000);
    EXPECT_EQ(editor->getHeight(), 700);
    EXPECT_EQ(storms(), 1);

    // The web view still follows.
    EXPECT_EQ(webViewBounds(*editor), juce::Rectangle<int>(0, 0, 1000, 700));

    // A new window after 2 s does not revive it.
    clockMs += 2001;
    auto& constrainer = constrainerOf(*editor);
    constrainer.resizeStart();
    constrainer.resizeEnd();
    editor->setSize(1000, 701);
    pump();
    EXPECT_EQ(editor->getHeight(), 701);
}

TEST_F(EditorTest, TheStormWindowIsFixedAndDragsDoNotCount)
{
    open();
    auto& constrainer = constrainerOf(*editor);
    constrainer.resizeStart();
    for (int i = 0; i < 100; ++i)
        editor->setSize(1376 + (i % 2) * 10, 768 + (i % 2) * 6);
    constrainer.resizeEnd();

    // 49 host resizes inside a window, then the window expires.
    for (int i = 0; i < 48; ++i)
        editor->setSize(1376 + (i % 2) * 10, 768);
    clockMs += 2001;
    for (int i = 0; i < 49; ++i)
        editor->setSize(1376 + (i % 2) * 10, 768);
    const auto lines = trace();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](auto& l) { return l.contains("resize storm"); }));

    // Wrapping of the millisecond counter does not open a window early.
    clockMs = 0xFFFFFF00u;
    editor->setSize(1386, 768); // new window starts here
    clockMs += 0x200u;          // wrapped, 512 ms later
    for (int i = 0; i < 49; ++i)
        editor->setSize(1376 + (i % 2) * 10, 768);
    EXPECT_TRUE(lastTrace().contains("resize storm")) << lastTrace();
}

TEST_F(EditorTest, WebViewIgnoresOnePixelJitterButFollowsRealResizes)
{
    open();
    EXPECT_EQ(webViewBounds(*editor), juce::Rectangle<int>(0, 0, 1376, 768));
    editor->setSize(1377, 767);
    EXPECT_EQ(webViewBounds(*editor), juce::Rectangle<int>(0, 0, 1376, 768));
    editor->setSize(1378, 768);
    EXPECT_EQ(webViewBounds(*editor), juce::Rectangle<int>(0, 0, 1378, 768));
}
