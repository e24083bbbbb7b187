#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "CoreTables.h"
#include "SampleClock.h"
#include "stages/tape/TapeNoise.h"
#include "stages/tape/WowHissMix.h"

namespace
{
struct WowRig
{
    explicit WowRig(float fs)
    {
        CoreTables::fillOnce();
        stage.setRate(fs);
        stage.clear();
        wowRing.clear();
        inputRing.clear();
    }

    // One sample with both rings written first, as the tape path does.
    float step(float wet, float dry, float tapeWear, float wowFlutter, float depthTarget, float tapeMix)
    {
        wowRing.write(clock.ringIndex, wet);
        inputRing.write(clock.ringIndex, dry);
        stage.prepareSample(tapeWear, wowFlutter, depthTarget, clock.pastFirstSample);
        const float out = stage.process(wowRing, inputRing, clock.ringIndex, tapeMix);
        clock.advance();
        return out;
    }

    WowHissMix stage;
    WowRing wowRing;
    TapeInputRing inputRing;
    SampleClock clock;
};
} // namespace

TEST(TapeNoise, SequenceWrapsAndFirstHissMatches)
{
    TapeNoise noise;
    const float firstPink = noise.step();
    EXPECT_EQ(noise.noiseState, 12345);
    EXPECT_FLOAT_EQ(float(noise.noiseState) * 4.65661287e-10f, 5.7485886e-6f);
    EXPECT_FLOAT_EQ(firstPink, 2.8698125e-7f);
    EXPECT_FLOAT_EQ(firstPink * (0.015f * 0.2f), 8.6094376e-10f);

    // The same sequence in 64-bit arithmetic reduced modulo 2^32.
    std::uint64_t reference = 12345;
    noise.step();
    EXPECT_LT(noise.noiseState, 0); // the second value already wraps
    for (int i = 0; i < 100000; ++i)
    {
        reference = (reference * 1103515245u + 12345u) & 0xffffffffu;
        ASSERT_EQ(std::uint32_t(noise.noiseState), std::uint32_t(reference)) << "step " << i;
        const std::int32_t before = noise.noiseState;
        noise.step();
        ASSERT_EQ(noise.previousWhite, float(before));
    }
}

TEST(TapeWowMix, DelayConstantsByRate)
{
    // maxWowDelay in single precision: double precision would give 4093 at
    // 48 kHz and 16381 at 192 kHz. Below about 47 Hz it stays at 2.
    struct Case
    {
        float fs;
        int maxWowDelay, dryDelay;
    };
    const Case cases[] = {
        { 44100.0f, 3761, 1398 }, { 48000.0f, 4094, 1520 }, { 192000.0f, 16382, 6020 },
        { 40.0f, 2, 21 },         { 1.0f, 2, 20 },
    };
    for (const Case& c : cases)
    {
        WowHissMix stage;
        stage.setRate(c.fs);
        EXPECT_EQ(stage.wow.maxWowDelay, c.maxWowDelay) << c.fs;
        EXPECT_EQ(stage.dryDelay, c.dryDelay) << c.fs;
    }
}

TEST(TapeWowMix, WowFlutterZeroHoldsTheCentreDelay)
{
    for (const float fs : { 44100.0f, 48000.0f })
    {
        auto rig = std::make_unique<WowRig>(fs);
        for (int i = 0; i < int(fs); ++i)
        {
            rig->step(0.1f, 0.0f, 0.2f, 0.0f, 2.0f, 1.0f);
            ASSERT_EQ(rig->stage.wow.wowDelay, 0.03125f * fs) << "sample " << i;
        }
    }

    // 1500 samples back exactly at 48 kHz: an impulse comes out once, whole.
    auto rig = std::make_unique<WowRig>(48000.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float out = rig->step(i == 100 ? 0.5f : 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        ASSERT_EQ(out, i == 1600 ? std::tanh(0.5f) : 0.0f) << "sample " << i;
    }
}

TEST(TapeWowMix, LfosStartAtZeroAndDepthMovesSmoothly)
{
    auto rig = std::make_unique<WowRig>(48000.0f);
    rig->step(0.0f, 0.0f, 0.2f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(rig->stage.wow.wowSlowPhase, 0.0f);
    EXPECT_EQ(rig->stage.wow.wowFastPhase, 0.0f);
    EXPECT_EQ(rig->stage.wow.wowDepth, 1.0f); // the target, without a glide
    rig->step(0.0f, 0.0f, 0.2f, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(rig->stage.wow.wowSlowPhase, 0.6f / 48000.0f);
    EXPECT_FLOAT_EQ(rig->stage.wow.wowFastPhase, 2.37f / 48000.0f);

    // A new target reaches the depth through two 0.15 s stages: no step,
    // half-way after about 0.25 s, there after 2 s.
    float previous = rig->stage.wow.wowDepth;
    float largestStep = 0.0f;
    float atQuarterSecond = 0.0f;
    for (int i = 0; i < 96000; ++i)
    {
        rig->step(0.0f, 0.0f, 0.2f, 1.0f, 2.0f, 1.0f);
        largestStep = std::fmax(largestStep, std::fabs(rig->stage.wow.wowDepth - previous));
        previous = rig->stage.wow.wowDepth;
        if (i == 12000)
            atQuarterSecond = previous;
    }
    EXPECT_LT(largestStep, 2e-4f);
    EXPECT_NEAR(atQuarterSecond, 1.5f, 0.06f);
    EXPECT_NEAR(previous, 2.0f, 1e-3f);
}

TEST(TapeWowMix, MixBlendsWetAndDry)
{
    for (const float mix : { 0.0f, 0.5f, 1.0f })
    {
        auto rig = std::make_unique<WowRig>(48000.0f);
        for (int i = 0; i < 5000; ++i)
        {
            const float out = rig->step(0.3f * std::sin(0.01f * float(i)), 0.2f * std::cos(0.02f * float(i)), 0.2f,
                                        0.3f, 1.0f, mix);
            const WowHissMix& s = rig->stage;
            if (mix == 0.0f)
                ASSERT_EQ(out, s.dryTape);
            else if (mix == 1.0f)
                ASSERT_EQ(out, s.wetTape);
            else
                ASSERT_EQ(out, s.wetTape * 0.5f + s.dryTape * 0.5f);
        }
        const WowHissMix& s = rig->stage;
        EXPECT_EQ(s.dryTape, rig->inputRing.read(rig->clock.ringIndex - 1, 1520));
    }
}

TEST(TapeWowMix, LowRatesKeepTheWowNoiseBounded)
{
    // Below about 56 Hz the noise low-passes' corners would pass Nyquist.
    for (const float fs : { 1.0f, 7.0f, 40.0f, 55.0f })
    {
        auto rig = std::make_unique<WowRig>(fs);
        for (int i = 0; i < 200000; ++i)
        {
            const float out = rig->step(0.5f, 0.5f, 1.0f, 1.0f, 2.0f, 0.5f);
            const WowFlutter& w = rig->stage.wow;
            ASSERT_TRUE(std::isfinite(out));
            ASSERT_LT(std::fabs(w.lowPass5), 2.0f) << fs << " sample " << i;
            ASSERT_LT(std::fabs(w.lowPass25), 2.0f) << fs << " sample " << i;
            ASSERT_GE(w.wowDelay, 2.0f);
            ASSERT_LE(w.wowDelay, float(w.maxWowDelay));
        }
    }
}
