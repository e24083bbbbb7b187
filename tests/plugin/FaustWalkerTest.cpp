/*
 * Checks FaustWalker, the UI visitor handed to the DSP core's buildUserInterface. The walker turns
 * each control into a record holding its path, zone pointer, range and kind, and sends hidden
 * zones and bargraphs to a separate list of outputs. The tests walk the real MVTDSP core and also
 * drive the walker by hand, box by box, to pin down the path rule. They then tie the walk to
 * ControlPaths and ParameterIds, so the paths the host side derives, and the uses it looks up by
 * path, agree with the walk.
 */
#include <gtest/gtest.h>

#include <set>

#include "FaustWalker.h"
#include "MVTDSP.h"
#include "ParameterIds.h"

TEST(FaustWalker, WalksTheCoreIntoThirtyRecordsInOrder)
{
    auto core = std::make_unique<MVTDSP>();
    FaustWalker walker;
    core->buildUserInterface(&walker);

    ASSERT_EQ(walker.controlRecords.size(), 30u);
    EXPECT_TRUE(walker.outputRecords.empty());
    EXPECT_TRUE(walker.hiddenZones.empty());

    // The walk yields the controls sorted by label, so entry i here must be the label of the i-th
    // record under the /Morvantine/ box.
    const char* expected[] = { "Amiga_Clock", "Amiga_Model", "Amiga_Rate", "BPM", "Device", "Fade", "Grain_Size",
                               "Input_Gain", "Latch", "Loop", "Mode", "Mute", "Output_Gain", "Repitch",
                               "S1000_Rate", "Stop_Curve", "Stop_Time", "Stretch", "Stretch_Latch", "Stretch_On",
                               "Sync_Stretch", "Tape_Bias", "Tape_Drive", "Tape_Machine", "Tape_Mix", "Tape_Stop",
                               "Tape_Variant", "Tape_Wear", "Volume", "Wow_Flutter" };
    int bools = 0;
    for (size_t i = 0; i < 30; ++i)
    {
        const auto& r = walker.controlRecords[i];
        EXPECT_EQ(r.path, juce::String("/Morvantine/") + expected[i]);
        // Tape_Stop is the one control added as a button; every other record must have isButton
        // false.
        EXPECT_EQ(r.isButton, r.path == "/Morvantine/Tape_Stop") << r.path;
        bools += r.isBool ? 1 : 0;
        if (r.isBool)
        {
            // Every two-state control starts off and spans 0 to 1 in steps of 1.
            EXPECT_TRUE(r.init == 0.0f && r.min == 0.0f && r.max == 1.0f && r.step == 1.0f) << r.path;
        }
    }
    EXPECT_EQ(bools, 7);

    // Index 3 is BPM in the sorted list; its zone must be the core's own field, so a write through
    // the record lands in the core directly.
    const auto& bpm = walker.controlRecords[3];
    EXPECT_EQ(bpm.zone, &core->zones.bpm);
    EXPECT_EQ(bpm.init, 120.0f);
    EXPECT_EQ(bpm.min, 30.0f);
    EXPECT_EQ(bpm.max, 300.0f);
    EXPECT_EQ(bpm.step, 0.01f);
}

TEST(FaustWalker, PathRule)
{
    struct Case
    {
        const char* box;
        const char* label;
        const char* path;
    };
    // Labels are cleaned character by character: in these cases spaces, brackets, braces, '/',
    // '#', '*', ',' and '?' each become one '_', while letters, digits, '-', '+' and '.' stay; the
    // box name gets the same treatment, so "A/B" becomes "A_B".
    for (const auto c : { Case { "Main", "Gain (L/R) #1", "/Main/Gain__L_R___1" },
                          Case { "A/B", "x*y,z?[0]{1}", "/A_B/x_y_z__0__1_" },
                          Case { "Morvantine", "S1000 Rate", "/Morvantine/S1000_Rate" },
                          Case { "M", "a-b+c.d", "/M/a-b+c.d" } })
    {
        FaustWalker walker;
        float zone = 0.0f;
        walker.openVerticalBox(c.box);
        walker.addHorizontalSlider(c.label, &zone, 0.0f, 0.0f, 1.0f, 0.1f);
        walker.closeBox();
        ASSERT_EQ(walker.controlRecords.size(), 1u);
        EXPECT_EQ(walker.controlRecords[0].path, c.path);
        // pathOf must build the same path from the same box and label as the walker does.
        EXPECT_STREQ(ControlPaths::pathOf(c.box, c.label).text, c.path);
    }
}

// The paths the host side derives from the labels are the walker's, and the
// uses it finds by path are the ones the whole plug-in relies on.
TEST(FaustWalker, DerivedPathsAndUsesMatchTheWalk)
{
    auto core = std::make_unique<MVTDSP>();
    FaustWalker walker;
    core->buildUserInterface(&walker);
    // ControlPaths::all holds one path per control in walk order, so its size and each entry must
    // match the records.
    ASSERT_EQ(walker.controlRecords.size(), ControlPaths::all.size());

    std::set<juce::String> momentary, hostOnly;
    for (size_t i = 0; i < walker.controlRecords.size(); ++i)
    {
        const auto& r = walker.controlRecords[i];
        EXPECT_EQ(r.path, juce::String(ControlPaths::all[i].text));
        if (ParameterIds::isMomentary(r.path))
        {
            momentary.insert(r.path);
            // A control marked momentary must also be a two-state control.
            EXPECT_TRUE(r.isBool) << r.path;
        }
        if (ParameterIds::isHostOnly(r.path))
            hostOnly.insert(r.path);
    }
    EXPECT_EQ(momentary, (std::set<juce::String> { "/Morvantine/Stretch_On", "/Morvantine/Tape_Stop" }));
    EXPECT_EQ(hostOnly, (std::set<juce::String> { "/Morvantine/BPM" }));
    EXPECT_STREQ(ParameterIds::tapeStop, "/Morvantine/Tape_Stop");
    EXPECT_STREQ(ParameterIds::stretchOn, "/Morvantine/Stretch_On");
    // useOf matches whole paths exactly and by case: the empty path, an unknown name, a trailing
    // slash and a lower-case box all fall back to ControlUse::user.
    for (const char* other : { "", "/Morvantine/Nope", "/Morvantine/Tape_Stop/", "/morvantine/BPM" })
        EXPECT_EQ(ParameterIds::useOf(other), ControlUse::user) << other;
}

TEST(FaustWalker, HiddenZonesAndBargraphsBecomeOutputs)
{
    FaustWalker walker;
    float hidden = 0.0f, shown = 0.0f, otherCase = 0.0f, meter = 0.0f;
    walker.openVerticalBox("M");
    // Only h is expected to come out hidden; the declaration with no zone and the one spelt
    // "Hidden" leave the others as controls.
    walker.declare(&hidden, "hidden", "0");
    walker.declare(nullptr, "hidden", "1");
    walker.declare(&otherCase, "Hidden", "1");
    walker.addCheckButton("h", &hidden);
    walker.addCheckButton("s", &shown);
    walker.addButton("o", &otherCase);
    walker.addVerticalBargraph("meter", &meter, -60.0f, 0.0f);
    walker.addCheckButton("dup", &shown);
    walker.closeBox();

    ASSERT_EQ(walker.outputRecords.size(), 2u);
    EXPECT_EQ(walker.outputRecords[0].path, "/M/h");
    EXPECT_EQ(walker.outputRecords[0].zone, &hidden);
    EXPECT_EQ(walker.outputRecords[1].path, "/M/meter");
    // dup shares s's zone yet still gets its own record, so three controls remain (s, o and dup),
    // with o the button.
    ASSERT_EQ(walker.controlRecords.size(), 3u); // duplicates are kept
    EXPECT_TRUE(walker.controlRecords[1].isButton);
}
