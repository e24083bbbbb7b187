// The timer's poll of the parameters, the level meter and the script texts.

#include <cmath>
#include <limits>

#include "EditorFixture.h"
#include "PageScripts.h"

namespace
{
const juce::String volume = "/Morvantine/Volume";
const juce::String bpm = "/Morvantine/BPM";
// The setLevel scripts start with this guard; levelsIn cuts each level out between this prefix and
// the first ");".
const juce::String levelScript = "if (typeof window.setLevel === 'function') window.setLevel(";

// Returns the argument of each setLevel script in the order they were sent, skipping every other
// script; for example, levelScript + "0.4213);" gives "0.4213".
std::vector<juce::String> levelsIn(const std::vector<juce::String>& scripts)
{
    std::vector<juce::String> levels;
    for (const auto& s : scripts)
        if (s.startsWith(levelScript))
            levels.push_back(s.fromFirstOccurrenceOf(levelScript, false, false).upToFirstOccurrenceOf(");", false, false));
    return levels;
}
} // namespace

// Parameter values go out with six decimals and levels with four, rounded rather than cut. Paths
// are escaped as JSON string literals, including quote, backslash, newline and U+2028.
TEST(PageScripts, NumbersAreFixedPointAndStringsAreJsonLiterals)
{
    struct Case
    {
        juce::String script;
        juce::String expected;
    };
    // The same 0.000001 gives "0.000001" through setParam but "0.0000" through setLevel, and
    // 0.42131 rounds to "0.4213".
    const std::vector<Case> cases = {
        { PageScripts::setParam("/Morvantine/Volume", 0.85f), "window.setParam(\"/Morvantine/Volume\", 0.850000);" },
        { PageScripts::setParam("/Morvantine/Input_Gain", -12.0f), "window.setParam(\"/Morvantine/Input_Gain\", -12.000000);" },
        { PageScripts::setParam("/Morvantine/Volume", 0.000001f), "window.setParam(\"/Morvantine/Volume\", 0.000001);" },
        { PageScripts::setParam("/Morvantine/Fade", 200.0f), "window.setParam(\"/Morvantine/Fade\", 200.000000);" },
        { PageScripts::setParam(juce::String::fromUTF8("a\"b\\c\nd\xe2\x80\xa8"), 1.0f), "window.setParam(\"a\\\"b\\\\c\\nd\\u2028\", 1.000000);" },
        { PageScripts::setLevel(0.42131f), levelScript + "0.4213);" },
        { PageScripts::setLevel(0.000001f), levelScript + "0.0000);" },
        { PageScripts::setLevel(-0.25f), levelScript + "-0.2500);" },
        { PageScripts::setLevel(1.0f), levelScript + "1.0000);" },
        { PageScripts::hideSplash(), "if (typeof window.setSplash === 'function') window.setSplash(false);" },
        { PageScripts::setBuildInfo(""), "if (typeof window.setBuildInfo === 'function') window.setBuildInfo(\"\");" },
        { PageScripts::probeControls(),
          "(function(){var e=document.querySelectorAll('[data-param]'),s=new Set();e.forEach(function(x){s.add(x."
          "getAttribute('data-param'));});return s.size+' unique / '+e.length+' elements';})()" },
        { PageScripts::buildText(), juce::String::fromUTF8("v2.7.9 \xc2\xb7 DSP c8d7f97c \xc2\xb7 build 20261017220652") },
        // No exponent and no truncation however large.
        { PageScripts::fixed(1e9, 4), "1000000000.0000" },
        { PageScripts::fixed(-0x1p200, 4),
          "-1606938044258990275541962092341162602522202993782792835301376.0000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.script, c.expected);
}

//==============================================================================

TEST_F(EditorTest, TimerDoesNothingAndLeavesThePeakUntilThePageIsReady)
{
    // Without uiReady, ticks send no script, and the pending peak of 0.6 is left for later rather
    // than thrown away.
    open();
    processor->outputPeak = 0.6f;
    setPlain(volume, 0.3f);
    tick();
    tick();
    EXPECT_TRUE(engine->scripts.empty());
    EXPECT_EQ(processor->outputPeak.load(), 0.6f);

    sendUiReady();
    // Clearing drops the full-sync scripts, so only what the next tick sends is checked.
    engine->scripts.clear();
    // The first ready tick sends the kept 0.6 and resets outputPeak to 0, which consumes the peak.
    tick();
    EXPECT_EQ(levelsIn(engine->scriptTexts()), std::vector<juce::String> { "0.6000" });
    EXPECT_EQ(processor->outputPeak.load(), 0.0f);
}

TEST_F(EditorTest, TimerPushesHostChangesButNeverEchoesThePageOrSendsBpm)
{
    open();
    sendUiReady();
    engine->scripts.clear();

    tick(); // nothing changed since the full sync: only the first level goes out
    EXPECT_EQ(engine->scriptsStartingWith("window.setParam(").size(), 0u);

    // Host automation reaches the page at the next tick, once.
    setPlain(volume, 0.5f);
    tick();
    // The second tick finds nothing new since the value it last sent, so the push happens exactly
    // once.
    tick();
    EXPECT_EQ(engine->scriptsStartingWith("window.setParam("),
              std::vector<juce::String> { "window.setParam(\"/Morvantine/Volume\", 0.500000);" });
    EXPECT_EQ(lastTrace(), "[DSP->UI] path=/Morvantine/Volume value=0.5000");

    // A value the page set is already known to the page.
    engine->scripts.clear();
    // Values that arrive from the page count as already sent, so the tick after them pushes
    // nothing back.
    sendParam(volume, "0.25");
    sendParam("/Morvantine/Repitch", "3.4");
    tick();
    EXPECT_EQ(engine->scriptsStartingWith("window.setParam(").size(), 0u);

    // BPM moves with the host tempo and is never shown on the page.
    setPlain(bpm, 97.0f);
    tick();
    EXPECT_EQ(engine->scriptsStartingWith("window.setParam(").size(), 0u);
}

TEST_F(EditorTest, TinyDriftIsPushedOnlyOnceItAddsUpBeyondTheTolerance)
{
    open();
    sendUiReady();
    // Volume is continuous, so its normalised value is its plain value.
    const float start = plain(volume);
    engine->scripts.clear();
    int pushes = 0;
    int firstPushStep = 0;
    // Step n sets the value to start + n × 0.0000005, and the loop stops at the first tick that
    // pushes. Scripts are not cleared between steps, so the count is cumulative, and exactly one
    // push means the drift went out only once.
    for (int step = 1; step <= 4 && pushes == 0; ++step)
    {
        param(volume).setValueNotifyingHost(start + float(step) * 0.0000005f);
        tick();
        pushes = int(engine->scriptsStartingWith("window.setParam(").size());
        firstPushStep = step;
    }
    EXPECT_EQ(pushes, 1);
    EXPECT_GE(firstPushStep, 2); // never at the first half-tolerance step
}

TEST_F(EditorTest, MeterDecaysAfterAFullScalePeakAndSettlesOnTheLastLevelSent)
{
    open();
    sendUiReady();
    engine->scripts.clear();

    // A full-scale peak is sent as is; after that, each tick with no new peak sends the level
    // times 0.85: 1 → 0.85 → 0.7225. After 28 sends, ending at 0.85^27 ≈ 0.0124, the remaining 32
    // ticks send nothing.
    processor->outputPeak = 1.0f;
    for (int i = 0; i < 60; ++i)
        tick();
    const auto levels = levelsIn(engine->scriptTexts());
    ASSERT_EQ(levels.size(), 28u);
    EXPECT_EQ(levels[0], "1.0000");
    EXPECT_EQ(levels[1], "0.8500");
    EXPECT_EQ(levels[2], "0.7225");
    EXPECT_EQ(levels.back(), "0.0124");

    // A small new peak within the threshold of the settled level sends nothing;
    // one beyond it does.
    engine->scripts.clear();
    // 0.0135 is only about 0.0011 above the settled 0.0124, so no script goes out; 0.5 is sent as
    // is.
    processor->outputPeak = 0.0135f;
    tick();
    EXPECT_TRUE(levelsIn(engine->scriptTexts()).empty());
    processor->outputPeak = 0.5f;
    tick();
    EXPECT_EQ(levelsIn(engine->scriptTexts()), std::vector<juce::String> { "0.5000" });
}

TEST_F(EditorTest, MeterClampsPeaksAndSkipsNotANumber)
{
    struct Case
    {
        const char* name;
        std::vector<float> peaks; // one per tick
        std::vector<juce::String> sent;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // In the NaN case, 0.4 then NaN then 0.0 sends 0.4 and then 0.34, which is one decay step. The
    // NaN tick neither sends nor decays the level.
    const std::vector<Case> cases = {
        { "silence from the start sends 0 once", { 0.0f, 0.0f, 0.0f }, { "0.0000" } },
        { "a peak above 1 is full scale", { 1.7f }, { "1.0000" } },
        { "an infinite peak is full scale", { inf }, { "1.0000" } },
        { "a negative peak is silence", { -0.5f }, { "0.0000" } },
        { "NaN sends nothing that tick", { nan, 0.4f }, { "0.4000" } },
        { "NaN after a level keeps it", { 0.4f, nan, 0.0f }, { "0.4000", "0.3400" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        open();
        sendUiReady();
        engine->scripts.clear();
        for (float peak : c.peaks)
        {
            processor->outputPeak = peak;
            tick();
        }
        EXPECT_EQ(levelsIn(engine->scriptTexts()), c.sent);
        // Dropping the editor makes the next case's open() start from a fresh editor with no level
        // sent yet.
        editor.reset();
    }
}

TEST_F(EditorTest, OffScreenTheEditorStopsPollingAndTellsThePageUntilItIsBack)
{
    open();
    sendUiReady();
    tick();
    engine->scripts.clear();

    // Off screen, ticks send nothing even with a pending change and peak, and the timer slows to
    // 500 ms.
    onScreen = false;
    setPlain("/Morvantine/Volume", 0.5f);
    processor->outputPeak = 0.5f;
    tick();
    tick();
    EXPECT_TRUE(engine->scripts.empty());
    EXPECT_EQ(editor->getTimerInterval(), 500);

    // Back on screen: what changed meanwhile arrives with the next tick.
    onScreen = true;
    // The first tick back on screen restores the 33 ms interval. The engine is told false and then
    // true, once each, and the volume change and the level that waited are sent together.
    tick();
    EXPECT_EQ(editor->getTimerInterval(), 33);
    EXPECT_EQ(engine->onScreenCalls, (std::vector<bool> { false, true }));
    EXPECT_EQ(engine->scriptsStartingWith("window.setParam(\"/Morvantine/Volume\"").size(), 1u);
    EXPECT_EQ(engine->scriptsStartingWith("if (typeof window.setLevel").size(), 1u);
}
