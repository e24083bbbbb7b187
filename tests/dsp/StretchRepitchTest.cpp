#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "StageRig.h"
#include "stages/StretchRepitch.h"

namespace
{
// The stage on the stage rig; input is a function of the sample index.
struct StretchRig : StageRig<StretchRepitch>
{
    struct Sample
    {
        long index;
        float repitchOut;
        GrainPosition before; // read offset and grain counter the taps used
        const StretchRepitch& stage;
    };

    long index = 0;
    float rate;

    explicit StretchRig(int sampleRate) : StageRig(float(sampleRate)), rate(float(sampleRate)) {}

    void run(long count, const std::function<float(long)>& input, const std::function<void(const Sample&)>& observe,
             long chunk = 1L << 30)
    {
        StageRig::run(count, chunk, [&](long) {
            const float x = input(index);
            const GrainPosition before { stage->grains.readOffset, stage->grains.grainCounter };
            const float y = step(x);
            observe({ index, y, before, *stage });
            ++index;
        });
    }

    void run(long count, const std::function<float(long)>& input)
    {
        run(count, input, [](const Sample&) {});
    }
};

float ramp(long n) { return float(n); }
float silence(long) { return 0.0f; }

std::function<float(long)> sine(float frequency, float rate)
{
    return [=](long n) { return 0.5f * float(std::sin(2.0 * M_PI * double(frequency) * double(n) / double(rate))); };
}

// Frequency from the rising zero crossings of a signal, interpolated.
double measureFrequency(const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t n = 0; n + 1 < x.size(); ++n)
        if (x[n] < 0.0f && x[n + 1] >= 0.0f)
        {
            const double t = double(n) + double(x[n]) / double(x[n] - x[n + 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? double(crossings - 1) * rate / (last - first) : 0.0;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST(StretchGrain, LengthFollowsGrainSizeRateAndMode)
{
    struct Case
    {
        int rate;
        float grainSizeMs;
        float mode;
        int grainLength;
    };
    const Case cases[] = {
        { 48000, 40, 0, 1920 }, { 48000, 5, 0, 240 },   { 48000, 200, 0, 9600 }, { 48000, 5, 1, 3840 },
        { 48000, 80, 1, 3840 }, { 48000, 200, 1, 9600 }, { 44100, 40, 0, 1764 }, { 44100, 5, 0, 220 },
        { 44100, 5, 1, 3528 },  { 44100, 200, 0, 8820 }, { 1, 40, 1, 2 },        { 192000, 200, 0, 38400 },
    };
    for (const Case& c : cases)
    {
        StretchRig rig(c.rate);
        rig.controls.grainSize = c.grainSizeMs;
        rig.controls.mode = c.mode;
        rig.run(1, silence);
        EXPECT_EQ(rig.stage->geometry.grainLength, c.grainLength)
            << c.rate << " Hz, " << c.grainSizeMs << " ms, mode " << c.mode;
    }
}

TEST(StretchGrain, SyncSnapsToTwelveRatiosWithStrictEdges)
{
    struct Case
    {
        float stretch;
        float snapped;
    };
    // Every edge from both sides: the float just below it keeps the ratio
    // under the edge, the edge itself takes the one above.
    struct Edge
    {
        float at, below, above;
    };
    const Edge edges[] = {
        { 0.291f, 0.25f, 0.333333f },    { 0.417f, 0.333333f, 0.5f },     { 0.583f, 0.5f, 0.666667f },
        { 0.708f, 0.666667f, 0.75f },    { 0.875f, 0.75f, 1.0f },         { 1.167f, 1.0f, 1.333333f },
        { 1.417f, 1.333333f, 1.5f },     { 1.75f, 1.5f, 2.0f },           { 2.333f, 2.0f, 2.666667f },
        { 2.833f, 2.666667f, 3.0f },     { 3.5f, 3.0f, 4.0f },
    };
    std::vector<Case> cases = { { 0.25f, 0.25f }, { 0.6f, 0.666667f }, { 1.16f, 1.0f }, { 1.17f, 1.333333f },
                                { 4.0f, 4.0f } };
    for (const Edge& e : edges)
    {
        cases.push_back({ std::nextafter(e.at, 0.0f), e.below });
        cases.push_back({ e.at, e.above });
    }
    for (const Case& c : cases)
    {
        const GrainGeometry synced = shapeGrain(40, c.stretch, false, true, 48.0f, 3840);
        EXPECT_EQ(synced.stretchFactor, c.snapped) << c.stretch;
        EXPECT_FLOAT_EQ(synced.grainLag, (1.0f - 1.0f / c.snapped) * 1920.0f) << c.stretch;
        EXPECT_EQ(shapeGrain(40, c.stretch, false, false, 48.0f, 3840).stretchFactor, c.stretch) << c.stretch;
    }

    // The factor is limited before snapping; a NaN counts as the slowest end.
    EXPECT_EQ(shapeGrain(40, notANumber, false, false, 48.0f, 3840).stretchFactor, 0.25f);
    EXPECT_EQ(shapeGrain(40, 0.1f, false, true, 48.0f, 3840).stretchFactor, 0.25f);
    EXPECT_EQ(shapeGrain(40, 9.0f, false, false, 48.0f, 3840).stretchFactor, 4.0f);

    // Sync Stretch is on when its value truncates to a non-zero integer.
    StretchRig rig(48000);
    rig.controls.stretch = 1.17f;
    for (const float sync : { 0.0f, 0.9f, 1.0f, notANumber })
    {
        rig.controls.syncStretch = sync;
        rig.run(1, silence);
        EXPECT_EQ(rig.stage->geometry.stretchFactor, sync == 1.0f ? 1.333333f : 1.17f) << sync;
    }
}

// With a ramp as input the interpolated taps and their cross-fade return the
// read position itself, so the grains' delay, slope and jumps show directly.
TEST(StretchGrain, RampShowsDelaySlopeAndWraps)
{
    struct Case
    {
        float stretch;
        float firstOffset; // right after a clear
        float offsetStep;  // per grain boundary
        float slope;       // of the output, i.e. 1 / stretch
        int boundariesToWrap;
        float offsetAfterWrap;
        double seconds;
    };
    const Case cases[] = {
        { 1.0f, -1922.0f, 0.0f, 1.0f, 0, 0.0f, 3.0 },
        // 497 boundaries until tap A would pass storeLength - 3: 5 s forward.
        { 2.0f, -1922.0f, -960.0f, 0.5f, 497, -239042.0f, 20.5 },
        // The re-armed offset is already too near: it starts 5 s back and
        // approaches by 3 G per grain until it jumps back again.
        { 0.25f, -241922.0f, 5760.0f, 4.0f, 42, -240002.0f, 7.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stretch);
        StretchRig rig(48000);
        rig.controls.stretch = c.stretch;
        rig.controls.stretchOn = 1.0f;

        rig.run(1, ramp);
        EXPECT_EQ(rig.stage->grains.readOffset, c.firstOffset);

        // Held at the re-armed offset for the first quarter second.
        rig.run(12000 - 1, ramp);
        EXPECT_EQ(rig.stage->grains.readOffset, c.firstOffset);

        std::vector<float> offsets;
        float previousOut = 0.0f;
        bool previousValid = false;
        int jumps = 0, slopeErrors = 0, delayErrors = 0;
        rig.run(long(c.seconds * 48000) - 12000, ramp, [&](const StretchRig::Sample& s) {
            const float offset = s.stage.grains.readOffset;
            if (offset != s.before.readOffset)
                offsets.push_back(offset);

            // The grains are continuous across boundaries: every step is the
            // slope, except a wrap's 5 s jump. Reads from before the first
            // sample return the store's silence and are left out.
            const float lag = s.stage.geometry.grainLag;
            const bool valid = float(s.index) + s.before.readOffset - std::max(lag, 0.0f) >= 0.0f;
            const float out = s.stage.grainOut;
            if (valid && previousValid)
            {
                const float delta = out - previousOut - c.slope;
                if (std::fabs(std::fabs(delta) - 240000.0f) < 0.5f)
                    ++jumps;
                else if (std::fabs(delta) > 0.2f)
                    ++slopeErrors;
            }
            previousOut = out;
            previousValid = valid;

            // Without a lag both taps sit G + 2 samples back.
            if (c.stretch == 1.0f && std::fabs(out - (float(s.index) - 1922.0f)) > 0.1f)
                ++delayErrors;
        });
        EXPECT_EQ(delayErrors, 0);
        EXPECT_EQ(slopeErrors, 0);

        if (c.boundariesToWrap == 0)
        {
            EXPECT_TRUE(offsets.empty());
            continue;
        }
        ASSERT_GE(offsets.size(), size_t(c.boundariesToWrap));
        for (int k = 1; k < c.boundariesToWrap; ++k)
            ASSERT_EQ(offsets[size_t(k - 1)], c.firstOffset + float(k) * c.offsetStep) << k;
        EXPECT_EQ(offsets[size_t(c.boundariesToWrap - 1)], c.offsetAfterWrap);
        EXPECT_GE(jumps, 1);
    }
}

TEST(StretchGrain, MelodicCrossFadeIsRaisedCosine)
{
    StretchRig rig(48000);
    rig.controls.stretch = 2.0f;
    rig.controls.mode = 1.0f;
    rig.controls.grainSize = 5.0f; // Melodic keeps 80 ms
    rig.controls.stretchOn = 1.0f; // grainOut is only read while the grains are heard
    rig.run(30000, ramp, [](const StretchRig::Sample& s) {
        const float G = float(s.stage.geometry.grainLength);
        const float lag = s.stage.geometry.grainLag;
        ASSERT_EQ(G, 3840.0f);
        if (s.index < 20000)
            return;
        const double phi = 0.5 * (1.0 - std::cos(M_PI * double(s.before.grainCounter) / double(G)));
        const double position = double(s.index) + double(s.before.readOffset) - double(lag) * phi;
        ASSERT_NEAR(s.stage.grainOut, position, 0.05) << s.index;
    });
}

// A grain that shrinks between blocks leaves the counter past the new grain
// length; the cross-fade must still stay between the two taps.
TEST(StretchGrain, ShrinkingGrainKeepsCrossFadeBetweenTaps)
{
    struct Case
    {
        const char* name;
        int rate;
        float grainBefore, modeBefore;
        float grainAfter, modeAfter;
        long switchAt;
    };
    const Case cases[] = {
        // Counter near 3000 of 3840 when the grain drops to 240 samples.
        { "melodic to rhythmic", 48000, 5, 1, 5, 0, 3 * 3840 + 3000 },
        // The smoothed size shrinks by up to ~37 samples per sample.
        { "200 ms to 5 ms", 192000, 200, 0, 5, 0, 60000 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StretchRig rig(c.rate);
        rig.controls.stretch = 2.0f;
        rig.controls.stretchOn = 1.0f;
        rig.controls.grainSize = c.grainBefore;
        rig.controls.mode = c.modeBefore;
        rig.run(c.switchAt, ramp);
        rig.controls.grainSize = c.grainAfter;
        rig.controls.mode = c.modeAfter;

        float worstExcess = 0.0f;
        rig.run(long(c.rate), ramp, [&](const StretchRig::Sample& s) {
            const float lag = s.stage.geometry.grainLag;
            const float tapB = float(s.index) + s.before.readOffset;
            const float tapA = tapB - lag;
            const float out = s.stage.grainOut;
            const float excess = std::max(out - std::max(tapA, tapB), std::min(tapA, tapB) - out);
            worstExcess = std::max(worstExcess, excess);
        });
        EXPECT_LT(worstExcess, 0.1f);
    }
}

TEST(StretchGrain, StretchKeepsPitchWithinHalfTheGrainRate)
{
    for (const float mode : { 0.0f, 1.0f })
        for (const float stretch : { 0.5f, 2.0f, 4.0f })
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", stretch " << stretch);
            StretchRig rig(48000);
            rig.controls.stretch = stretch;
            rig.controls.stretchOn = 1.0f;
            rig.controls.mode = mode;
            const auto input = sine(440.0f, 48000.0f);
            // Past the first 5 s, when a wrapped offset reads real signal.
            rig.run(5 * 48000 + 24000, input);
            std::vector<float> out;
            float peak = 0.0f;
            rig.run(96000, input, [&](const StretchRig::Sample& s) {
                out.push_back(s.stage.stretchOut);
                peak = std::max(peak, std::fabs(s.stage.stretchOut));
            });
            EXPECT_GT(peak, 0.45f);

            // The grains' phases step by the lag at each boundary, so the pitch
            // can sit up to half the grain rate off; a plain change of speed
            // would give 440 / stretch.
            const double grainRate = 48000.0 / rig.stage->geometry.grainLength;
            EXPECT_NEAR(measureFrequency(out, 48000.0), 440.0, 0.5 * grainRate);
        }
}

TEST(StretchEngagement, LatchTogglesOnEachRiseAtThatSample)
{
    struct Block
    {
        float stretchLatch, stretchOn, engaged;
        bool rearmed;
    };
    const Block blocks[] = {
        { 1, 0, 0, false }, { 1, 1, 1, true },  { 1, 0, 1, false }, { 1, 1, 0, false },
        { 1, 0, 0, false }, { 1, 1, 1, true },
        // Latch off clears the latch at once; the raw Stretch On decides.
        { 0, 0, 0, false }, { 0, 1, 1, true },
        // Latch back on while held: no rise, and the latch was cleared.
        { 1, 1, 0, false }, { 1, 0, 0, false }, { 1, 1, 1, true },
    };

    StretchRig rig(48000);
    rig.controls.stretch = 2.0f;
    rig.run(12000 + 2500, silence);
    for (const Block& b : blocks)
    {
        SCOPED_TRACE(testing::Message() << "block " << (&b - blocks));
        rig.controls.stretchLatch = b.stretchLatch;
        rig.controls.stretchOn = b.stretchOn;
        // Longer than a grain, so a re-armed offset differs from a running one.
        bool first = true;
        rig.run(2500, silence, [&](const StretchRig::Sample& s) {
            if (!first)
                return;
            first = false;
            EXPECT_EQ(s.stage.latch.stretchEngaged, b.engaged);
            EXPECT_EQ(s.stage.grains.readOffset == -1922.0f, b.rearmed);
        });
        EXPECT_EQ(rig.stage->latch.stretchEngaged, b.engaged);
    }
}

TEST(StretchEngagement, MixRisesAtFixedRateAndReleasesWithFade)
{
    struct Case
    {
        float fadeMs;
        double releasePerSample;
    };
    const Case cases[] = {
        { 1.0f, std::exp(-1.0 / 48.0) },
        { 5.0f, std::exp(-1.0 / 240.0) },
        { 200.0f, std::exp(-1.0 / 9600.0) },
        { 0.0f, 0.0 }, // below the smallest time: the grains drop out at once
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fadeMs);
        StretchRig rig(48000);
        rig.controls.fade = c.fadeMs;
        rig.controls.stretchOn = 1.0f;
        rig.run(1000, silence, [](const StretchRig::Sample& s) {
            ASSERT_NEAR(s.stage.mixer.stretchMix, 1.0 - std::pow(0.999, double(s.index + 1)), 1e-5);
        });

        rig.controls.stretchOn = 0.0f;
        float previous = rig.stage->mixer.stretchMix;
        rig.run(100, silence, [&](const StretchRig::Sample& s) {
            const float mix = s.stage.mixer.stretchMix;
            ASSERT_NEAR(mix, previous * c.releasePerSample, 1e-6);
            previous = mix;
        });
    }
}

// The two repitch taps are (r - 1) L samples apart; for a tone whose period
// divides that spacing they are in phase, so the output is a clean tone at
// exactly r times the input's pitch.
TEST(Repitch, ShiftsPitchByTheSemitoneRatio)
{
    for (const int semitones : { 1, -1, 7, -7, 12, -12 })
    {
        SCOPED_TRACE(semitones);
        const double r = std::pow(2.0, semitones / 12.0);
        const double windowRate = 48000.0 / 1152.0;
        const double periods = std::max(1.0, std::round(440.0 * std::fabs(r - 1.0) / windowRate));
        const float frequency = float(periods * windowRate / std::fabs(r - 1.0));

        StretchRig rig(48000);
        rig.controls.repitch = float(semitones);
        const auto input = sine(frequency, 48000.0f);
        rig.run(12000, input);
        std::vector<float> out;
        float peak = 0.0f;
        rig.run(96000, input, [&](const StretchRig::Sample& s) {
            out.push_back(s.repitchOut);
            peak = std::max(peak, std::fabs(s.repitchOut));
        });
        EXPECT_NEAR(measureFrequency(out, 48000.0) / frequency, r, 1e-4 * r);
        EXPECT_NEAR(peak, 0.5f, 0.01f);
    }
}

// An impulse at sample 12000 (saw at 480 of L = 1152) comes back where a tap
// position, w - 2 - d with d from the previous sample's saw c, lands on it:
// d = L - c or 2L - c at +12 (each position read twice per tap), c / 2 or
// (c + L) / 2 at -12 (read once, at half steps). Each echo carries its tap's
// weight, 1 - c/L or c/L.
TEST(Repitch, ImpulseReturnsWhereTheTapsCrossIt)
{
    struct Echo
    {
        long after;
        float weightTimesL;
    };
    struct Case
    {
        float semitones;
        std::vector<Echo> echoes;
    };
    const Case cases[] = {
        { 12.0f, { { 337, 335.0f }, { 913, 911.0f }, { 1489, 817.0f }, { 2065, 241.0f } } },
        { -12.0f, { { 483, 0.5f * 963.0f }, { 484, 964.0f }, { 485, 0.5f * 965.0f } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.semitones);
        StretchRig rig(48000);
        rig.controls.repitch = c.semitones;
        std::vector<float> out;
        rig.run(16000, [](long n) { return n == 12000 ? 1.0f : 0.0f; }, [&](const StretchRig::Sample& s) {
            if (s.index > 12000)
                out.push_back(s.repitchOut);
        });
        std::vector<float> expected(out.size(), 0.0f);
        for (const Echo& e : c.echoes)
            expected[size_t(e.after - 1)] = e.weightTimesL / 1152.0f;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected[i], 1e-4f) << "sample 12000 + " << i + 1;
    }
}

TEST(Repitch, BypassedBelowOneHundredthOfASemitone)
{
    for (const float repitch : { 0.009f, -0.009f, 0.01f, -0.01f })
    {
        SCOPED_TRACE(repitch);
        StretchRig rig(48000);
        rig.controls.repitch = repitch;
        const bool shifting = std::fabs(repitch) >= 0.01f;
        rig.run(4800, sine(440.0f, 48000.0f), [&](const StretchRig::Sample& s) {
            ASSERT_EQ(s.stage.repitch.repitchEnvelope > 0.0f, shifting);
            if (!shifting)
            {
                ASSERT_EQ(s.repitchOut, s.stage.stretchOut);
            }
        });
    }

    // Back to 0: once the smoothed value is under 0.01 the envelope decays
    // with its ~8 ms time constant and the dry stretch output returns.
    StretchRig rig(48000);
    rig.controls.repitch = 12.0f;
    rig.run(12000, sine(440.0f, 48000.0f));
    EXPECT_GT(rig.stage->repitch.repitchEnvelope, 0.999f);
    rig.controls.repitch = 0.0f;
    rig.run(24000, sine(440.0f, 48000.0f));
    EXPECT_LT(rig.stage->repitch.repitchEnvelope, 1e-12f);
}

// The shift fades in with an 8 ms time constant: 1 - 1/e of the way after
// 8 ms, 1 - 1/e^2 after 16 ms.
TEST(Repitch, EnvelopeTimeConstantIsEightMilliseconds)
{
    for (const int rate : { 48000, 96000 })
    {
        StretchRig rig(rate);
        rig.controls.repitch = 12.0f;
        const long tau = long(0.008 * rate);
        rig.run(tau, silence);
        EXPECT_NEAR(rig.stage->repitch.repitchEnvelope, 1.0 - std::exp(-1.0), 2e-5) << rate;
        rig.run(tau, silence);
        EXPECT_NEAR(rig.stage->repitch.repitchEnvelope, 1.0 - std::exp(-2.0), 2e-5) << rate;
    }
}

// Controls change only at segment starts; within segments the stage is run
// in calls of different sizes, so latches, grain counters, the saw and the
// smoothers all cross call boundaries.
TEST(StretchRepitch, SplittingBlocksChangesNothing)
{
    struct Segment
    {
        float stretchOn, stretchLatch, stretch, grainSize, mode, syncStretch, repitch, fade;
    };
    const Segment segments[] = {
        { 0, 1, 2.0f, 40, 0, 0, 0, 5 },     { 1, 1, 2.0f, 40, 0, 0, 7, 5 },    { 0, 1, 0.7f, 25, 1, 1, 7, 5 },
        { 1, 1, 0.3f, 120, 1, 0, -12, 50 }, { 1, 0, 3.3f, 5, 0, 1, -12, 50 },  { 0, 0, 1.0f, 200, 1, 0, 12, 1 },
        { 1, 0, 0.25f, 5, 0, 0, 0, 1 },     { 0, 1, 4.0f, 60, 1, 1, 1, 200 },
    };
    const auto input = [](long n) { return std::sin(0.013f * float(n)) + 0.001f * float(n % 97); };

    std::vector<float> reference;
    for (const long chunk : { 7000L, 1L, 7L, 128L, 1000L })
    {
        SCOPED_TRACE(chunk);
        StretchRig rig(48000);
        std::vector<float> out;
        for (const Segment& seg : segments)
        {
            rig.controls.stretchOn = seg.stretchOn;
            rig.controls.stretchLatch = seg.stretchLatch;
            rig.controls.stretch = seg.stretch;
            rig.controls.grainSize = seg.grainSize;
            rig.controls.mode = seg.mode;
            rig.controls.syncStretch = seg.syncStretch;
            rig.controls.repitch = seg.repitch;
            rig.controls.fade = seg.fade;
            rig.run(7000, input, [&](const StretchRig::Sample& s) { out.push_back(s.repitchOut); }, chunk);
        }
        if (reference.empty())
            reference = out;
        else
            ASSERT_EQ(out, reference);
    }
}

// The taps' floor by truncation must give std::floor's bits and index
// everywhere, the signed zeros and the ends of its fast range included.
TEST(StretchRepitch, FloorToIndexMatchesFloor)
{
    for (const float x : { 0.0f, -0.0f, 0.5f, -0.5f, -1.0f, 1.0f, -1e-30f, 1e-30f, -2.75f, 2.75f, 8388607.5f, -8388607.5f,
                           8388608.0f, -8388609.0f, 1e9f, -1e9f, 3e9f, -3e9f, inf, -inf, notANumber })
    {
        const float whole = std::floor(x);
        const FlooredIndex f = floorToIndex(x);
        EXPECT_TRUE(sameBits(f.whole, whole)) << x;
        EXPECT_EQ(f.index, truncateToIndex(whole)) << x;
    }
}

TEST(StretchRepitch, NonFiniteValuesNeverReachTheStoreIndexing)
{
    EXPECT_EQ(truncateToIndex(notANumber), 0);
    EXPECT_EQ(truncateToIndex(inf), indexLimit);
    EXPECT_EQ(truncateToIndex(-inf), -indexLimit);
    EXPECT_EQ(truncateToIndex(3e9f), indexLimit);
    EXPECT_EQ(truncateToIndex(-3.7f), -3);
    EXPECT_EQ(truncateToIndex(3.7f), 3);

    for (const int rate : { 1, 48000 })
        for (const float bad : { notANumber, inf, -inf, 1e30f })
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << bad);
            StretchRig rig(rate);
            const auto check = [&](const StretchRig::Sample& s) {
                const StretchRepitch& st = s.stage;
                ASSERT_GE(st.stretchWrite, 0);
                ASSERT_LT(st.stretchWrite, st.storeLength);
                ASSERT_GE(st.repitchWrite, 0);
                ASSERT_LT(st.repitchWrite, st.repitchStoreLength);
                ASSERT_GE(st.geometry.grainLength, 2);
                ASSERT_TRUE(std::isfinite(st.grains.readOffset));
            };

            // A bad input sample: the geometry does not depend on the signal.
            rig.controls.stretch = 2.0f;
            rig.controls.stretchOn = 1.0f;
            rig.run(rate, [&](long n) { return n == 100 ? bad : 0.25f; }, check);

            // Bad smoothed controls for every quantity that becomes an index.
            rig.controls.grainSize = bad;
            rig.controls.stretch = bad;
            rig.controls.repitch = bad;
            rig.controls.mode = 1.0f;
            rig.run(rate, ramp, check);
        }
}

// An idle pass beside a twin stepped sample by sample: every output and the
// running state keep their bits, through grain boundaries that move the read
// offset (Stretch 2), a Repitch under the threshold, an engagement and its
// fade, signed zeros and an Inf reaching the stores. The smoothed controls
// stay put: an idle pass needs them settled.
TEST(StretchRepitch, IdlePassMatchesSteppingSampleBySample)
{
    struct Phase
    {
        int length;
        float stretchOn;
    };
    const Phase phases[] = { { 20000, 0 }, { 3000, 1 }, { 20000, 0 }, { 90000, 0 } };
    const auto input = [](long n) {
        if (n == 30000)
            return inf;
        if (n % 700 < 3)
            return n % 2 == 0 ? -0.0f : 0.0f;
        return std::sin(0.013f * float(n)) + 0.001f * float(n % 97);
    };
    const int rate = 8000;
    StretchRig stepped(rate), passed(rate);
    long n = 0;
    long idleSamples = 0;
    for (const Phase& phase : phases)
    {
        for (StretchRig* rig : { &stepped, &passed })
        {
            rig->controls.stretchOn = phase.stretchOn;
            rig->controls.stretch = 2.0f;
            rig->controls.repitch = 0.005f;
            rig->controls.fade = 2;
        }
        for (int done = 0; done < phase.length;)
        {
            const int count = std::min(512, phase.length - done);
            stepped.beginBlock();
            passed.beginBlock();
            for (int start = 0; start < count; start += maxPassLength)
            {
                const int m = std::min(maxPassLength, count - start);
                float expected[maxPassLength];
                float signal[maxPassLength];
                SampleClock clocks[maxPassLength];
                const SampleClock first = passed.clock;
                for (int k = 0; k < m; ++k)
                {
                    signal[k] = input(n + k);
                    expected[k] = stepped.step(signal[k]);
                    clocks[k] = passed.clock;
                    passed.clock.advance();
                }
                SmoothedControls settled;
                if (passed.smoothing.atRest(passed.controls, settled)
                    && passed.stage->processIdle(m, signal, settled, clocks))
                    idleSamples += m;
                else
                {
                    passed.clock = first;
                    for (int k = 0; k < m; ++k)
                        signal[k] = passed.step(input(n + k));
                }
                for (int k = 0; k < m; ++k)
                    ASSERT_TRUE(sameBits(signal[k], expected[k])) << n + k << ": " << signal[k] << " against " << expected[k];
                n += m;
            }
            done += count;
        }
        const StretchRepitch& a = *stepped.stage;
        const StretchRepitch& b = *passed.stage;
        EXPECT_TRUE(a.stretchWrite == b.stretchWrite && a.repitchWrite == b.repitchWrite
                    && a.grains.grainCounter == b.grains.grainCounter && sameBits(a.grains.readOffset, b.grains.readOffset)
                    && a.repitch.repitchSaw == b.repitch.repitchSaw && sameBits(a.stretchOut, b.stretchOut)
                    && a.unboundedAge == b.unboundedAge)
            << n;
    }
    // The idle pass was taken (passes with a signed zero, a grain boundary or
    // the Inf step sample by sample).
    EXPECT_GT(idleSamples, 10000);
}
