/*
 * Tests the TapeStop stage sample by sample through StageDriver, a StageRig wrapper that feeds it
 * a function of the sample index and lets a callback inspect the stage's fields after each step.
 * The tests check that the stop period follows stop time, tempo and rate, and that tape speed
 * follows the smoothed Stop Curve. They also cover standstill timing, momentary, latched and
 * looping engagement, the player's interpolated reads and its return to live, and invariance to
 * block splitting. The last tests run the stage inside a full core and check that the parked
 * shortcut gives the same bits as the ordinary path.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SameBits.h"
#include "StageRig.h"
#include "dsp/CoreFixture.h"
#include "stages/TapeStop.h"
#include "stages/tapestop/SpeedCurve.h"
#include "stages/tapestop/StopTime.h"

namespace
{
// Sample rate for every driver built without an explicit rate, and the one-second wrap used by
// tone().
constexpr int rate = 48000;
// At 120 BPM a beat is 24000 samples at 48 kHz, so half a beat is 12000. The clear test expects
// one sample of progress to be 1/12000, so this is also the period the default controls give.
constexpr int eighthAt120 = 12000; // "1/8" at 120 BPM, 48 kHz

// Gives a 440 Hz sine with amplitude 0.5. The index is wrapped to one second so the float phase
// stays small and precise. Because 440 whole cycles fit in a second, the wrap causes no
// discontinuity.
float tone(int n)
{
    return 0.5f * std::sin(6.2831853f * 440.0f * float(n % rate) / float(rate));
}

// The stage on the stage rig, its input a function of the sample index.
struct StageDriver : StageRig<TapeStop>
{
    // Replaceable per test, for example with a ramp or a constant, so stored values can be told
    // apart or solved for.
    std::function<float(int)> input = tone;
    // Called after every sample with the sample's index, tapeMixOut,
    // chainOut and the smoothed Stop Curve.
    std::function<void(int, float, float, float)> observe;

    // The rate is handed to StageRig, so period tests can drive the stage at other rates.
    explicit StageDriver(float fs = float(rate)) : StageRig(fs) {}

    // Index of the next sample, counted by the rig's clock from the last clear; it keys both the
    // input and the observer.
    int now() const { return clock.samplesSinceClear; }

    // Runs the whole count as a single block and returns each sample's chainOut in order.
    std::vector<float> block(int count)
    {
        std::vector<float> out;
        // Chunk size equals count, so beginBlock happens once here and any control change set
        // before the call applies from the first sample.
        run(count, count, [&](long) {
            // The index is read before step, so observe receives the index of the sample just
            // processed.
            const int n = now();
            const float tapeMixOut = input(n);
            out.push_back(step(tapeMixOut));
            if (observe)
                observe(n, tapeMixOut, out.back(), smoothed.stopCurve);
        });
        return out;
    }

    // Runs in blocks of at most `chunk` samples; returns the samples at which
    // the stop was engaged.
    std::vector<bool> engagedOver(int count, int chunk = 512)
    {
        // One flag per sample, read after the step, so a flag records the state that produced that
        // sample.
        std::vector<bool> engaged;
        run(count, chunk, [&](long) {
            step(input(now()));
            engaged.push_back(stage->stopEngaged);
        });
        return engaged;
    }

    // Distance by which the write position leads the read position, wrapped into [0, storeLength).
    // With write 5 and read storeLength - 3, d is 8 - storeLength, and adding storeLength gives 8.
    int lag() const
    {
        const int d = stage->tapeStopWrite - stage->tapeStopRead;
        return d < 0 ? d + stage->storeLength : d;
    }
};

// Half-open span of sample indices where the stop is expected to be engaged.
struct Range
{
    int from, to; // [from, to)
};

// Builds the expected engagement mask. Ranges are clipped to length, and overlapping ranges simply
// set the same samples again.
std::vector<bool> engagedFrom(const std::vector<Range>& ranges, int length)
{
    std::vector<bool> engaged(size_t(length), false);
    for (const auto& r : ranges)
        for (int n = r.from; n < r.to && n < length; ++n)
            engaged[size_t(n)] = true;
    return engaged;
}

// Returns -1 when both masks match in full. When one mask is a prefix of the other, it returns the
// shorter length, so a length mismatch still fails.
int firstDifference(const std::vector<bool>& a, const std::vector<bool>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return int(i);
    return a.size() == b.size() ? -1 : int(std::min(a.size(), b.size()));
}
} // namespace

// Stop time is an index into a fixed list of beat lengths, and the period is beats × 24000 samples
// at 120 BPM and 48 kHz.
TEST(TapeStopPeriod, EveryStopTimeAt120Bpm)
{
    struct Case
    {
        float stopTime;
        float beats;
        float period;
    };
    // Each row is index, beats, period. For example, index 2 is 0.333333 beats, and 0.333333 ×
    // 24000 = 7999.992. The rows for 4.5, -1, 13 and NaN expect 4 beats, the same as index 12.
    const Case cases[] = {
        { 0, 0.125f, 3000.0f },       { 1, 0.25f, 6000.0f },       { 2, 0.333333f, 7999.992f },
        { 3, 0.375f, 9000.0f },       { 4, 0.5f, 12000.0f },       { 5, 0.666667f, 16000.008f },
        { 6, 0.75f, 18000.0f },       { 7, 1.0f, 24000.0f },       { 8, 1.333333f, 31999.992f },
        { 9, 1.5f, 36000.0f },        { 10, 2.0f, 48000.0f },      { 11, 3.0f, 72000.0f },
        { 12, 4.0f, 96000.0f },       { 4.5f, 4.0f, 96000.0f },    { -1, 4.0f, 96000.0f },
        { 13, 4.0f, 96000.0f },       { NAN, 4.0f, 96000.0f },
    };
    // One driver is reused, since every beginBlock recomputes the period from the current
    // controls.
    StageDriver driver;
    for (const auto& c : cases)
    {
        driver.controls.stopTime = c.stopTime;
        driver.stage->beginBlock(driver.controls);
        // Exact comparison: the stored beat values must match the table's floats bit for bit.
        EXPECT_EQ(driver.stage->stopBeats, c.beats) << c.stopTime;
        EXPECT_FLOAT_EQ(driver.stage->stopPeriod, c.period) << c.stopTime;
        EXPECT_FLOAT_EQ(driver.stage->twoStopPeriods, 2.0f * c.period) << c.stopTime;
    }
    // The triplets are six-decimal values, so their periods are not whole.
    driver.controls.stopTime = 2;
    // Index 2 again, to show its period is not rounded to a whole sample count.
    driver.stage->beginBlock(driver.controls);
    EXPECT_NE(driver.stage->stopPeriod, 8000.0f);
}

// Checks period = beats × 60 / BPM × fs. For example, 44100 Hz, 140 BPM and index 7 (one beat)
// give 60/140 × 44100 = 18900. At 1 Hz and 300 BPM the product is 0.025, and a NaN tempo gives
// NaN; both expect 1.
TEST(TapeStopPeriod, FollowsTempoAndRateAndNeverDropsBelowOneSample)
{
    struct Case
    {
        float fs, bpm, stopTime, period;
    };
    for (const auto c : { Case { 48000, 30, 12, 384000 }, Case { 48000, 300, 0, 1200 }, Case { 192000, 120, 4, 48000 },
                          Case { 44100, 140, 7, 18900 }, Case { 1, 300, 0, 1 }, Case { 48000, NAN, 4, 1 } })
    {
        StageDriver driver(c.fs);
        driver.controls.bpm = c.bpm;
        driver.controls.stopTime = c.stopTime;
        driver.stage->beginBlock(driver.controls);
        EXPECT_FLOAT_EQ(driver.stage->stopPeriod, c.period) << c.fs << " Hz, " << c.bpm << " BPM";
    }
}

// Whatever the curve, tapeSpeedFor must give speed 1 at progress 0 and 0 at progress 1. At half
// progress, curve 0 gives a linear 0.5, and higher curves give less speed.
TEST(TapeStopCurve, SpeedAtHalfProgress)
{
    struct Case
    {
        float curve, speed;
    };
    for (const auto c : { Case { 0.0f, 0.5f }, Case { 0.5f, 0.2879f }, Case { 1.0f, 0.0759f } })
    {
        EXPECT_NEAR(tapeSpeedFor(0.5f, c.curve), c.speed, 1e-4f) << c.curve;
        EXPECT_NEAR(tapeSpeedFor(0.0f, c.curve), 1.0f, 1e-6f) << c.curve;
        EXPECT_NEAR(tapeSpeedFor(1.0f, c.curve), 0.0f, 1e-6f) << c.curve;
    }
}

// The stage must feed the smoothed curve, not the raw control, into tapeSpeedFor, and exact
// equality demands the very same call result.
TEST(TapeStopCurve, StageFollowsTheSmoothedStopCurve)
{
    StageDriver driver;
    driver.controls.tapeStop = 1;
    driver.controls.stopCurve = 0.0f;
    // The curve argument is the rig's smoothed.stopCurve after the step.
    driver.observe = [&](int, float, float, float curve) {
        EXPECT_EQ(driver.stage->tapeSpeed, tapeSpeedFor(driver.stage->stopProgress, curve));
    };
    driver.block(3000);
    // A jump of the raw control from 0 to 1, held for the second block.
    driver.controls.stopCurve = 1.0f;
    float firstCurve = -1;
    driver.observe = [&](int, float, float, float curve) {
        if (firstCurve < 0)
            firstCurve = curve;
        EXPECT_EQ(driver.stage->tapeSpeed, tapeSpeedFor(driver.stage->stopProgress, curve));
    };
    driver.block(3000);
    // After one sample the smoothed curve has moved only to 0.001, so the stage cannot have used
    // the raw 1.
    EXPECT_NEAR(firstCurve, 0.001f, 1e-6f); // glides, no jump to the new curve
}

TEST(TapeStopStandstill, TakesOneSampleMoreThanThePeriodAndIsSilent)
{
    StageDriver driver;
    driver.controls.tapeStop = 1;
    // Remain -1 until the event is first seen, which lets the asserts after the run check that
    // each event happened.
    int standstillAt = -1;
    int writeStalledAt = -1;
    int lastWrite = 0;
    float maxAtStandstill = 0;
    driver.observe = [&](int n, float tapeMixOut, float chainOut, float) {
        const TapeStop& s = *driver.stage;
        // The first sample whose progress reaches exactly 1 marks standstill.
        if (standstillAt < 0 && s.stopProgress == 1.0f)
            standstillAt = n;
        if (standstillAt >= 0)
            maxAtStandstill = std::max(maxAtStandstill, std::fabs(chainOut));
        // Near standstill the write position holds and its cell takes the
        // newest sample, so nothing but the last live value is lost.
        if (s.tapeSpeed < 0.02f)
        {
            // Below speed 0.02 the write position must hold still, and that held cell must take
            // each new input sample.
            if (writeStalledAt < 0)
                writeStalledAt = n;
            EXPECT_EQ(s.tapeStopWrite, lastWrite) << n;
            EXPECT_EQ(s.tapeStopBuffer.read(s.tapeStopWrite), tapeMixOut) << n;
        }
        else
            EXPECT_EQ(s.tapeStopWrite, (lastWrite + 1) % s.storeLength) << n;
        lastWrite = s.tapeStopWrite;
    };
    // Runs one period plus 3000 samples, so standstill is reached and then held for a while.
    driver.block(eighthAt120 + 3000);
    // Standstill at index 12000 means 12001 engaged samples, one more than the period.
    EXPECT_EQ(standstillAt + 1, eighthAt120 + 1); // samples engaged until progress is 1
    // The write position stalls only in the last tenth of the stop, yet before standstill.
    EXPECT_GT(writeStalledAt, eighthAt120 * 9 / 10);
    EXPECT_LT(writeStalledAt, standstillAt);
    // What is left is the live signal times 1 - stopEnvelope, whose float
    // fixed point sits a few ulps short of 1: below -80 dB.
    EXPECT_LT(maxAtStandstill, 1e-4f * 0.5f);
}

// Each case is a schedule of control segments and the exact half-open ranges where stopEngaged
// must be true.
TEST(TapeStopEngagement, MomentaryLatchedAndLoopingAreSampleExact)
{
    struct Segment
    {
        int length;
        float tapeStop;
        float latch;
    };
    struct Case
    {
        const char* name;
        float loop;
        std::vector<Segment> schedule;
        std::vector<Range> engaged;
    };
    // Loop cycles here are 2p + 1 samples: p samples engaged, then p + 1 running.
    const int p = eighthAt120;
    // Latched presses take effect one sample after the press, so 101 to 201 for presses at 100 and
    // 200. Turning latch off with the button held acts as momentary through 309. Turning latch on
    // again with the button still down is no new press. Loop without latch cycles from sample 0.
    // Loop with latch cycles only from the latching press at 100 until the second press at 4p +
    // 200 releases it.
    const Case cases[] = {
        { "momentary engages at the press", 0, { { 100, 0, 0 }, { 200, 1, 0 }, { 300, 0, 0 } }, { { 100, 300 } } },
        { "latched engages one sample after each press",
          0,
          { { 100, 0, 1 }, { 50, 1, 1 }, { 50, 0, 1 }, { 100, 1, 1 }, { 100, 0, 1 } },
          { { 101, 201 } } },
        { "latch off clears the latch at once",
          0,
          { { 100, 0, 1 }, { 200, 1, 1 }, { 10, 1, 0 }, { 100, 1, 1 } },
          { { 101, 310 } } },
        { "loop ignores the button without latch",
          1,
          { { 100, 0, 0 }, { 100, 1, 0 }, { 3 * (2 * p + 1), 0, 0 } },
          { { 0, p }, { 2 * p + 1, 3 * p + 1 }, { 4 * p + 2, 5 * p + 2 }, { 6 * p + 3, 7 * p + 3 } } },
        { "loop with latch runs only while latched",
          1,
          { { 100, 0, 1 }, { 2 * p, 1, 1 }, { 2 * p, 1, 1 }, { 100, 0, 1 }, { 2 * p, 1, 1 } },
          { { 101, p }, { 2 * p + 1, 3 * p + 1 }, { 4 * p + 2, 4 * p + 201 } } },
    };
    for (const auto& c : cases)
    {
        // A fresh driver per case, so no latch or loop state leaks between cases.
        StageDriver driver;
        driver.controls.loop = c.loop;
        std::vector<bool> engaged;
        int total = 0;
        for (const auto& s : c.schedule)
        {
            driver.controls.tapeStop = s.tapeStop;
            driver.controls.latch = s.latch;
            // Blocks of at most 512 samples, so segment edges fall inside blocks as well as on
            // block boundaries.
            const auto part = driver.engagedOver(s.length);
            engaged.insert(engaged.end(), part.begin(), part.end());
            total += s.length;
        }
        // Compares against the expected mask over the whole schedule length.
        EXPECT_EQ(firstDifference(engaged, engagedFrom(c.engaged, total)), -1) << c.name;
    }
}

// Loop mode counts loopCounter from 0 up to 2p and then restarts it.
TEST(TapeStopLoop, CycleLastsTwoPeriodsAndOneSample)
{
    StageDriver driver;
    driver.controls.loop = 1;
    std::vector<int> restarts;
    float peak = 0;
    driver.observe = [&](int n, float, float, float) {
        // Tracks the largest counter value seen, which must reach exactly 2p.
        peak = std::max(peak, driver.stage->loopCounter);
        // A zero counter after sample 0 counts as a restart.
        if (n > 0 && driver.stage->loopCounter == 0.0f)
            restarts.push_back(n);
    };
    // Enough samples for three restarts plus 10 more.
    driver.block(3 * (2 * eighthAt120 + 1) + 10);
    EXPECT_EQ(peak, float(2 * eighthAt120));
    ASSERT_EQ(restarts.size(), 3u);
    // The first restart comes at 2p; after that each cycle lasts 2p + 1 samples.
    EXPECT_EQ(restarts[0], 2 * eighthAt120);
    EXPECT_EQ(restarts[1] - restarts[0], 2 * eighthAt120 + 1);
    EXPECT_EQ(restarts[2] - restarts[1], 2 * eighthAt120 + 1);

    // Switching Loop off drops the counter; switching it on starts with a stop.
    driver.controls.loop = 0;
    driver.block(1);
    EXPECT_EQ(driver.stage->loopCounter, 0.0f);
    driver.controls.loop = 1;
    // Turning Loop back on must engage the stop on the very next sample.
    driver.block(1);
    EXPECT_TRUE(driver.stage->stopEngaged);
}

// Checks that playerOut interpolates linearly between the cell at the previous read position and
// the next cell, using the previous fraction. While the player is active, the position must also
// advance by the current tape speed each sample.
TEST(TapeStopPlayer, PlaysThePreviousPositionInterpolatedBehindTheWritePosition)
{
    struct Case
    {
        const char* name;
        float tapeStop, loop;
        int idle, length;
    };
    // The loop also covers the player's return at standstill, where the
    // window's two-sample floor keeps it off the cell being written. A ramp
    // makes every stored value distinct.
    for (const auto c : { Case { "momentary", 1, 0, 1000, eighthAt120 + 100 },
                          Case { "loop", 0, 1, 0, 5 * eighthAt120 } })
    {
        StageDriver driver;
        // A ramp makes the value at each cell its write index, so a wrong cell or weight shows up
        // at once.
        driver.input = [](int n) { return float(n); };
        // Loop case idle is 0, so the loop starts right after clear.
        driver.block(c.idle);
        driver.controls.tapeStop = c.tapeStop;
        driver.controls.loop = c.loop;
        // State before the first observed step, which is what that step's output is computed from.
        int previousRead = driver.stage->tapeStopRead;
        float previousFrac = driver.stage->tapeStopFrac;
        int previousWrite = driver.stage->tapeStopWrite;
        int active = 0;
        driver.observe = [&](int n, float, float, float) {
            const TapeStop& s = *driver.stage;
            const int length = s.storeLength;
            // Lead of write over read before this step, wrapped by adding length.
            const int lagBefore = (previousWrite - previousRead + length) % length;
            // When read is fewer than two cells behind write, the player reads two cells behind
            // write instead, so it never reads the cell being written.
            const int base = lagBefore < 2 ? (previousWrite - 2 + length) % length : previousRead;
            const float here = s.tapeStopBuffer.read(base);
            const float next = s.tapeStopBuffer.read((base + 1) % length);
            // Exact equality: the test expects the stage to use this same formula with the same
            // float operations.
            EXPECT_EQ(s.playerOut, here + (next - here) * previousFrac) << c.name << " " << n;
            if (s.playerActive)
            {
                // The position moves on by the speed.
                const float moved = float(s.tapeStopRead - base) + s.tapeStopFrac - previousFrac;
                EXPECT_NEAR(moved, s.tapeSpeed, 1e-3f) << c.name << " " << n;
                ++active;
            }
            previousRead = s.tapeStopRead;
            previousFrac = s.tapeStopFrac;
            previousWrite = s.tapeStopWrite;
        };
        driver.block(c.length);
        // The player must be active for more than half the run, so the movement checks cover real
        // motion.
        EXPECT_GT(active, c.length / 2) << c.name;
    }
}

// After a held stop at standstill, release must ramp the tape back up from where it stood, then
// fade the player out and return to live.
TEST(TapeStopRelease, ResumesWhereItStoodThenHandsBackToLive)
{
    StageDriver driver;
    driver.controls.tapeStop = 1;
    // One period plus 2000 samples, which reaches standstill and then stays there.
    driver.block(eighthAt120 + 2000); // to standstill and beyond
    driver.controls.tapeStop = 0;

    int fullSpeedAt = -1;
    int handedBackAt = -1;
    int previousRead = driver.stage->tapeStopRead;
    const int releasedAt = driver.now();
    driver.observe = [&](int n, float tapeMixOut, float chainOut, float) {
        const TapeStop& s = *driver.stage;
        // Full speed means speed ≥ 0.99.
        if (fullSpeedAt < 0 && s.tapeSpeed >= 0.99f)
            fullSpeedAt = n;
        // The hand-back is the first sample after full speed with the envelope down to 0.001.
        if (handedBackAt < 0 && fullSpeedAt >= 0 && s.stopEnvelope <= 0.001f)
            handedBackAt = n;
        if (handedBackAt < 0)
        {
            // Until the hand-back the player never jumps.
            const int moved = (s.tapeStopRead - previousRead + s.storeLength) % s.storeLength;
            EXPECT_LE(moved, 1) << n;
        }
        else
        {
            // After the hand-back the player sits two cells behind write with no fraction, and the
            // output follows the live input.
            EXPECT_EQ(s.tapeStopRead, (s.tapeStopWrite - 2 + s.storeLength) % s.storeLength) << n;
            EXPECT_EQ(s.tapeStopFrac, 0.0f) << n;
            EXPECT_NEAR(chainOut, tapeMixOut, 0.001f) << n;
        }
        previousRead = s.tapeStopRead;
    };
    driver.block(eighthAt120 + 6000);
    ASSERT_GE(fullSpeedAt, 0);
    ASSERT_GE(handedBackAt, 0);
    // Spin-up takes about as long as the stop did, more than 90% of a period.
    EXPECT_GT(fullSpeedAt - releasedAt, eighthAt120 * 9 / 10);
    // The envelope falls from 1 to 0.001 with an 8 ms time constant: ~55 ms.
    EXPECT_NEAR(handedBackAt - fullSpeedAt, 2652, 50);
}

// At 120 BPM, progress grows by 1/12000 per sample. Halving the tempo doubles the period to 24000.
TEST(TapeStopTempo, ChangeTakesEffectAtTheNextBlock)
{
    StageDriver driver;
    driver.controls.tapeStop = 1;
    driver.block(1000);
    const float before = driver.stage->stopProgress;
    driver.controls.bpm = 60;
    // One sample is already enough for the new tempo to show in the progress step.
    driver.block(1);
    // 2e-8 allows for float rounding of progress near 1000/12000.
    EXPECT_NEAR(driver.stage->stopProgress - before, 1.0f / 24000.0f, 2e-8f);
    const float during = driver.stage->stopProgress;
    driver.block(1);
    EXPECT_NEAR(driver.stage->stopProgress - during, 1.0f / 24000.0f, 2e-8f);
}

// The output must be exactly equal whether 20000 samples run as one block or in blocks of 1, 37 or
// 512.
TEST(TapeStopBlocks, SplittingBlocksChangesNothing)
{
    auto render = [](int chunk) {
        StageDriver driver;
        driver.controls.loop = 1;
        // With a 3000-sample stop, a loop cycle is 6001 samples, so 20000 samples cover three
        // cycles.
        driver.controls.stopTime = 0; // 3000-sample stops: several cycles
        std::vector<float> out;
        for (int done = 0; done < 20000;)
        {
            const int n = std::min(chunk, 20000 - done);
            const auto part = driver.block(n);
            out.insert(out.end(), part.begin(), part.end());
            done += n;
        }
        return out;
    };
    // The single-block render is the reference.
    const auto whole = render(20000);
    for (const int chunk : { 1, 37, 512 })
        EXPECT_EQ(render(chunk), whole) << chunk;
}

// Checks the first sample after a clear in each mode: engagement, latch state, progress, and where
// the first sample is written.
TEST(TapeStopClear, FirstSampleAfterAClear)
{
    struct Case
    {
        const char* name;
        float tapeStop, latch, loop;
        bool engagedAtFirst, latchedAtFirst, engagedAtSecond;
    };
    // A held momentary button engages at once, while a latch only latches on the first sample and
    // engages on the second. Loop without latch engages from the first sample.
    const Case cases[] = {
        { "idle", 0, 0, 0, false, false, false },
        { "momentary held", 1, 0, 0, true, false, true },
        { "latch with the button already up", 0.3f, 1, 0, false, true, true },
        { "loop without latch", 0, 0, 1, true, false, true },
    };
    for (const auto& c : cases)
    {
        StageDriver driver;
        // A marker in cell 0, to prove the first step overwrites it.
        driver.stage->tapeStopBuffer.write(0, 5.0f);
        driver.controls.tapeStop = c.tapeStop;
        driver.controls.latch = c.latch;
        driver.controls.loop = c.loop;
        // A constant input, so the value in cell 0 identifies the first written sample.
        driver.input = [](int) { return 0.25f; };
        driver.block(1);
        EXPECT_EQ(driver.stage->stopEngaged, c.engagedAtFirst) << c.name;
        EXPECT_EQ(driver.stage->stopLatch.latched, c.latchedAtFirst ? 1.0f : 0.0f) << c.name;
        // One engaged sample advances progress by 1/12000 at the default period.
        EXPECT_EQ(driver.stage->stopProgress, c.engagedAtFirst ? 1.0f / eighthAt120 : 0.0f) << c.name;
        // The first write after clear goes to position 0.
        EXPECT_EQ(driver.stage->tapeStopBuffer.read(0), 0.25f) << c.name; // written at position 0
        driver.block(1);
        EXPECT_EQ(driver.stage->stopEngaged, c.engagedAtSecond) << c.name;
    }
}

// clear() resets progress, envelope and positions but leaves the stored audio in place, while
// setRate() zeroes the store.
TEST(TapeStopClear, KeepsTheStoreAndZeroesTheRest)
{
    StageDriver driver;
    driver.controls.tapeStop = 1;
    // 5000 samples is long enough to fill cell 100 with a nonzero tone sample.
    driver.block(5000);
    const float stored = driver.stage->tapeStopBuffer.read(100);
    ASSERT_NE(stored, 0.0f);
    driver.stage->clear();
    EXPECT_EQ(driver.stage->tapeStopBuffer.read(100), stored);
    EXPECT_EQ(driver.stage->stopProgress, 0.0f);
    EXPECT_EQ(driver.stage->stopEnvelope, 0.0f);
    EXPECT_EQ(driver.stage->tapeStopWrite, 0);
    EXPECT_EQ(driver.stage->tapeStopRead, 0);
    // Setting the rate is what wipes the store, as the read of cell 100 then shows.
    driver.stage->setRate(float(rate));
    EXPECT_EQ(driver.stage->tapeStopBuffer.read(100), 0.0f);
}

// Loop mode on its own would never let the envelope hand back (the resume
// ends just as the speed reaches 0.99), so the player would drift further
// behind every cycle until it replays ten-second-old audio at normal speed.
TEST(TapeStopLoop, EveryCycleStopsAndResumesTheRecentPast)
{
    // Each case is a Stop Curve and how many seconds of loop mode to run; seconds are destructured
    // below.
    struct Case
    {
        float curve;
        int seconds; // unmended, the player is pinned 10 s back after about 16 s
    };
    for (const auto [curve, seconds] : { Case { 0.5f, 60 }, Case { 0.0f, 20 }, Case { 1.0f, 20 } })
    {
        StageDriver driver;
        driver.controls.loop = 1;
        driver.controls.stopCurve = curve;
        int maxLag = 0;
        // Doubles keep the long sums of movement and speed from losing precision.
        double moved = 0, speedSum = 0;
        int stopSamples = 0;
        float maxStep = 0, previousOut = 0;
        int previousRead = 0;
        float previousFrac = 0;
        driver.observe = [&](int n, float, float chainOut, float) {
            const TapeStop& s = *driver.stage;
            // The loop cycle is 2p + 1, so the player may lag by up to 2p and no further.
            maxLag = std::max(maxLag, driver.lag());
            if (s.stopEngaged && n > 0)
            {
                // Whole cells moved this sample, wrapped by adding storeLength.
                const int whole = (s.tapeStopRead - previousRead + s.storeLength) % s.storeLength;
                moved += double(whole) + s.tapeStopFrac - previousFrac;
                speedSum += s.tapeSpeed;
                ++stopSamples;
            }
            if (n > 0)
                maxStep = std::max(maxStep, std::fabs(chainOut - previousOut));
            previousOut = chainOut;
            previousRead = s.tapeStopRead;
            previousFrac = s.tapeStopFrac;
        };
        // 100 blocks of 480 samples per second at 48 kHz.
        for (int second = 0; second < seconds; ++second)
            for (int b = 0; b < rate / 480; ++b)
                driver.block(480);

        EXPECT_LE(maxLag, 2 * eighthAt120) << curve;
        // During every stop the player slows with the curve, never pinned
        // to the write position at normal speed.
        EXPECT_NEAR(moved / stopSamples, speedSum / stopSamples, 0.005) << curve;
        // The return to the write position happens at standstill: no click.
        // (A 440 Hz tone at 0.5 moves by at most 0.0288 per sample.)
        EXPECT_LT(maxStep, 0.029f) << curve;
    }
}

// Runs two full cores on the same input, one stopped and one never stopped, and compares their
// outputs.
TEST(TapeStopCore, HeldStopSilencesTheCoreAndReleaseHandsBackTheSameOutput)
{
    auto stopped = makeCore(rate);
    auto running = makeCore(rate);
    // One second of the tone at half level, amplitude 0.25.
    std::vector<float> in(static_cast<size_t>(rate));
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5f * tone(int(i));

    // Release comes 2400 samples after standstill: 4800 + 12000 + 2400 = 19200.
    const int pressAt = 4800, releaseAt = pressAt + eighthAt120 + 2400;
    std::vector<float> a, b;
    auto runBoth = [&](int from, int to) {
        const std::vector<float> part(in.begin() + from, in.begin() + to);
        // runCore processes in blocks of 256.
        const auto x = runCore(*stopped, part, 256);
        const auto y = runCore(*running, part, 256);
        a.insert(a.end(), x.begin(), x.end());
        b.insert(b.end(), y.begin(), y.end());
    };
    // Both cores see the same input; only the stopped one has its tapeStop zone set and cleared.
    runBoth(0, pressAt);
    stopped->zones.tapeStop = 1;
    runBoth(pressAt, releaseAt);
    stopped->zones.tapeStop = 0;
    runBoth(releaseAt, int(in.size()));

    float peak = 0;
    for (const float y : b)
        peak = std::max(peak, std::fabs(y));
    // From standstill until release, the stopped output stays below -80 dB of the running core's
    // peak.
    for (int n = pressAt + eighthAt120 + 1; n < releaseAt; ++n)
        ASSERT_LT(std::fabs(a[size_t(n)]), 1e-4f * peak) << n;
    // Handed back: the player's share is at most 0.001.
    for (int n = releaseAt + eighthAt120 + 3000; n < int(in.size()); ++n)
        ASSERT_NEAR(a[size_t(n)], b[size_t(n)], 0.002f * peak) << n;
}

// Slowing down, the player keeps its full level down to 1/6 of normal speed
// and then fades with the square of the speed: at 1/12 it plays at a quarter
// of its level (-12 dB).
TEST(TapeStopPlayer, FadesWithTheSquareOfTheSpeedBelowOneSixth)
{
    // Solves each sample for the player's level and checks it against speed: 1 at or above 1/6,
    // and 36 × speed² below. The two meet at 1/6 (36/36 = 1), and 1/12 gives 36/144 = 0.25.
    StageDriver driver;
    driver.input = [](int) { return 0.5f; };
    // After one second every cell the player can reach holds 0.5.
    driver.block(rate); // the store holds the constant from here on
    driver.controls.tapeStop = 1;
    int quarterSeen = 0, fullSeen = 0;
    driver.observe = [&](int n, float tapeMixOut, float chainOut, float) {
        const TapeStop& s = *driver.stage;
        // Samples are skipped unless the player reads exactly the constant and the envelope is at
        // least 0.5, which keeps the divisor away from zero.
        if (s.playerOut != tapeMixOut || s.stopEnvelope < 0.5f)
            return; // the player must be reading the constant
        // chainOut = live x (1 - envelope) + player x envelope x level
        const double level = (chainOut - tapeMixOut * (1.0 - s.stopEnvelope)) / (tapeMixOut * s.stopEnvelope);
        const double speed = s.tapeSpeed;
        if (speed >= 1.0 / 6.0)
        {
            EXPECT_NEAR(level, 1.0, 1e-4) << "sample " << n << " speed " << speed;
            ++fullSeen;
        }
        else
            EXPECT_NEAR(level, 36.0 * speed * speed, 1e-4) << "sample " << n << " speed " << speed;
        // Samples within 1e-3 of speed 1/12 must show level 0.25.
        if (std::fabs(speed - 1.0 / 12.0) < 1e-3)
        {
            EXPECT_NEAR(level, 0.25, 0.01) << "sample " << n;
            ++quarterSeen;
        }
    };
    driver.block(eighthAt120);
    EXPECT_GT(fullSeen, 100);
    EXPECT_GT(quarterSeen, 0);
}

// Parked, the stage skips its control side. Beside a twin that never parks,
// every output and the state must stay the same bits through presses after
// parking, latched and momentary, a curve moving while parked, and a NaN and
// signed zeros reaching the store.
TEST(TapeStopParked, SameBitsAsWithoutTheShortcut)
{
    // Each phase sets the four controls and runs for length samples.
    struct Phase
    {
        int length;
        float tapeStop, latch, stopCurve, loop;
    };
    // Presses, releases, latch toggles and curve changes are spaced so the envelope dies away
    // between them and the stage parks.
    const Phase phases[] = {
        { 40000, 0, 0, 0.5f, 0 }, { 9000, 1, 0, 0.5f, 0 },  { 40000, 0, 0, 0.5f, 0 }, { 5000, 1, 0, 0.5f, 0 },
        { 40000, 0, 0, 0.9f, 0 }, { 3000, 0, 1, 0.9f, 0 },  { 20000, 1, 1, 0.9f, 0 }, { 40000, 0, 1, 0.2f, 0 },
        { 9000, 1, 1, 0.2f, 0 },  { 40000, 0, 1, 0.2f, 0 }, { 5000, 0.3f, 0, 0.2f, 0 },
        // A loop waiting for its latch counts on while the tape runs.
        { 40000, 0, 1, 0.2f, 1 }, { 30000, 1, 1, 0.2f, 1 },
    };
    // Feeds a NaN at sample 20000 and a signed zero at each thousand's first three samples: -0 on
    // even indices, +0 on odd.
    auto input = [](int n) {
        if (n == 20000)
            return std::nanf("");
        if (n % 1000 < 3)
            return n % 2 == 0 ? -0.0f : 0.0f;
        return tone(n);
    };
    // At 16 kHz the write position wraps around the store while parked.
    for (const float fs : { float(rate), 16000.0f })
    {
        SCOPED_TRACE(fs);
        // A third runs in passes as the frame does, parked runs between wraps.
        StageDriver parking(fs), twin(fs), passing(fs);
        int n = 0;
        int parkedSamples = 0;
        int parkedPassSamples = 0;
        // Controls per phase, in blocks of 512 as the frame would hand them over.
        for (const Phase& phase : phases)
        {
            for (auto* d : { &parking, &twin, &passing })
            {
                d->controls.tapeStop = phase.tapeStop;
                d->controls.latch = phase.latch;
                d->controls.stopCurve = phase.stopCurve;
                d->controls.loop = phase.loop;
            }
            for (int done = 0; done < phase.length;)
            {
                const int count = std::min(512, phase.length - done);
                // All three drivers begin each 512-sample block together, so control smoothing
                // stays in step.
                parking.beginBlock();
                twin.beginBlock();
                passing.beginBlock();
                for (int start = 0; start < count; start += maxPassLength)
                {
                    const int m = std::min(maxPassLength, count - start);
                    float passed[maxPassLength];
                    SmoothedControls settled;
                    TapeStop::ParkedRun run;
                    // A pass parks only if smoothing is at rest, which also fills settled, and the
                    // stage accepts the run with the settled curve.
                    const bool parkedPass = passing.smoothing.atRest(passing.controls, settled)
                                            && passing.stage->startParkedRun(m, settled.stopCurve, run);
                    for (int k = 0; k < m; ++k)
                        passed[k] = input(n + k);
                    if (parkedPass)
                    {
                        for (int k = 0; k < m; ++k)
                        {
                            passed[k] = run.step(passed[k]);
                            // run.step bypasses the driver, so the clock is advanced here to keep
                            // now() in step.
                            passing.clock.advance();
                        }
                        // Writes the run's state back into the stage; until then the stage is not
                        // updated.
                        passing.stage->finishParkedRun(run);
                        parkedPassSamples += m;
                    }
                    else
                        for (int k = 0; k < m; ++k)
                            passed[k] = passing.step(passed[k]);
                    for (int k = 0; k < m; ++k, ++n)
                    {
                        parkedSamples += parking.stage->parked ? 1 : 0;
                        // Cleared before each step, so the twin never takes the shortcut.
                        twin.stage->parked = false;
                        const float a = parking.step(input(n));
                        const float b = twin.step(input(n));
                        // sameBits compares bit patterns, so NaN outputs and the sign of zero must
                        // match too.
                        ASSERT_TRUE(sameBits(a, b)) << n << ": " << a << " against " << b;
                        ASSERT_TRUE(sameBits(passed[k], b)) << n << ": " << passed[k] << " against " << b;
                    }
                }
                done += count;
            }
            // After each phase, every field the shortcut could touch must equal the twin's,
            // including bit patterns for floats.
            const TapeStop& t = *twin.stage;
            for (const TapeStop* p : { parking.stage.get(), passing.stage.get() })
                EXPECT_TRUE(sameBits(p->stopProgress, t.stopProgress) && sameBits(p->stopEnvelope, t.stopEnvelope) &&
                            sameBits(p->tapeStopFrac, t.tapeStopFrac) && sameBits(p->playerOut, t.playerOut) &&
                            p->tapeStopRead == t.tapeStopRead && p->tapeStopWrite == t.tapeStopWrite &&
                            p->stopEngaged == t.stopEngaged)
                    << n;
        }
        // Counts prove both shortcut paths really ran, not just the normal path.
        EXPECT_GT(parkedSamples, 40000); // the shortcut was taken, whenever the envelope had gone
        EXPECT_GT(parkedPassSamples, 20000);
    }
}
