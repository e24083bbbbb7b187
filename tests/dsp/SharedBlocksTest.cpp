#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "blocks/ControlSmoother.h"
#include "blocks/DcBlocker.h"
#include "blocks/PressLatch.h"

// The two normalisations are one filter: fed the same corner they agree to
// rounding, remove a constant and pass the top of the band.
TEST(DcBlocker, BothNormalisationsAreTheSameHighpass)
{
    const float t = std::tan(3.1415927f * 5.0f / 48000.0f);
    DcBlocker small, prewarped;
    const DcBlockerTerms k = dcBlockerTerms(t);
    const PrewarpedHighpassTerms p = prewarpedHighpass(1.0f / t);
    float a = 0.0f, b = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        const float x = 0.7f + ((n & 1) != 0 ? 0.25f : -0.25f);
        a = small.process(x, k);
        b = prewarped.process(x, p);
        ASSERT_NEAR(a, b, 1e-4f) << n;
    }
    // After a second (about 31 time constants) only the Nyquist square is left.
    EXPECT_NEAR(std::fabs(a), 0.25f, 1e-3f);
}

TEST(DcBlocker, GateDropsOnlyTheInputDifference)
{
    const DcBlockerTerms k = dcBlockerTerms(0.01f);
    DcBlocker blocker;
    const float first = blocker.process(1.0f, k);
    EXPECT_FLOAT_EQ(first, k.gain);
    // Gated: the jump is not passed on, the output keeps decaying.
    const float gated = blocker.process(-3.0f, k, 0.0f);
    EXPECT_FLOAT_EQ(gated, k.gain * k.feedback * first);
    EXPECT_EQ(blocker.previousInput, -3.0f);
}

TEST(PressLatch, EachRiseTogglesAndLatchOffClears)
{
    struct Step
    {
        float press;
        bool latchOff;
        float latched;
    };
    const Step steps[] = {
        { 1.0f, false, 1.0f }, // rise
        { 1.0f, false, 1.0f }, // held: no rise
        { 0.0f, false, 1.0f }, // release
        { 0.5f, false, 0.0f }, // any rise toggles
        { 1.0f, false, 1.0f }, // and so does a further rise
        { 1.0f, true, 0.0f },  // latch off clears
        { 0.0f, false, 0.0f },
        { 1.0f, true, 0.0f },  // no toggle while off, but the press is seen
        { 1.0f, false, 0.0f }, // so switching back on is not a rise
    };
    PressLatch latch;
    int i = 0;
    for (const Step& s : steps)
    {
        latch.update(s.press, s.latchOff);
        EXPECT_EQ(latch.latched, s.latched) << "step " << i++;
    }
}

// Skipping the steps of smoothers at rest must give the steps' bits; a moved
// or non-finite control is never at rest.
TEST(ControlSmoothing, AtRestOnlyWhereAStepChangesNothing)
{
    ControlValues controls;
    controls.volume = -0.0f;
    ControlSmoothing smoothing;
    SmoothedControls settled;
    EXPECT_FALSE(smoothing.atRest(controls, settled));

    int steps = 0;
    for (; steps < 400000 && !smoothing.atRest(controls, settled); ++steps)
        smoothing.step(controls, steps > 0 ? 1 : 0);
    ASSERT_TRUE(smoothing.atRest(controls, settled)) << "never settled";

    for (int pastFirstSample : { 0, 1 })
    {
        const SmoothedControls stepped = smoothing.step(controls, pastFirstSample);
        EXPECT_EQ(0, std::memcmp(&stepped, &settled, sizeof settled));
        EXPECT_TRUE(smoothing.atRest(controls, settled));
    }

    ControlValues moved = controls;
    moved.tapeBias = std::nextafter(moved.tapeBias, 2.0f);
    EXPECT_FALSE(smoothing.atRest(moved, settled));
    moved = controls;
    moved.volume = 0.0f; // the other zero
    EXPECT_FALSE(smoothing.atRest(moved, settled));

    ControlValues infinite = controls;
    infinite.stretch = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 10; ++i)
        smoothing.step(infinite, 1);
    EXPECT_FALSE(smoothing.atRest(infinite, settled));
}
