#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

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

// The hiss filter's gain falls by 3.01 dB per octave (pink) to within
// +-0.6 dB from 40 Hz to 20 kHz at 48 kHz; three points of its response,
// relative to 1 kHz, from its design.
TEST(TapeNoise, HissFilterIsPink)
{
    std::vector<float> impulse(size_t(1) << 17);
    TapeNoise noise;
    for (size_t n = 0; n < impulse.size(); ++n)
        impulse[n] = noise.pink(n == 0 ? 1.0f : 0.0f);
    const auto gainDb = [&](double hz) {
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < impulse.size(); ++n)
        {
            re += impulse[n] * std::cos(2.0 * M_PI * hz * double(n) / 48000.0);
            im -= impulse[n] * std::sin(2.0 * M_PI * hz * double(n) / 48000.0);
        }
        return 10.0 * std::log10(re * re + im * im);
    };
    const double at1k = gainDb(1000.0);
    for (double hz = 40.0; hz <= 20000.0; hz *= 1.1)
        EXPECT_NEAR(gainDb(hz) - at1k, -10.0 * std::log10(hz / 1000.0), 0.6) << hz << " Hz";
    EXPECT_NEAR(gainDb(50.0) - at1k, 13.5527, 0.005);
    EXPECT_NEAR(gainDb(100.0) - at1k, 10.0354, 0.005);
    EXPECT_NEAR(gainDb(10000.0) - at1k, -10.0849, 0.005);
}

// The wow noise's level at 48 kHz: its RMS over the first two seconds and
// one value, from the generator and the two noise low-passes worked out
// again in single precision.
TEST(TapeWowMix, WowNoiseLevel)
{
    auto rig = std::make_unique<WowRig>(48000.0f);
    double sumOfSquares = 0.0;
    for (int i = 1; i <= 96000; ++i)
    {
        rig->step(0.0f, 0.0f, 0.2f, 0.3f, 1.0f, 1.0f);
        const double v = rig->stage.wow.wowNoise;
        sumOfSquares += v * v;
        if (i == 48000)
        {
            EXPECT_NEAR(v, -0.0015752349, 2e-9);
        }
    }
    EXPECT_NEAR(std::sqrt(sumOfSquares / 96000.0), 0.0015180029, 2e-9);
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

// With Wow Flutter and Tape Wear at 0 the wet path is tanh of the wow ring
// 1500 samples back (fs/32 at 48 kHz) and the dry path the input ring 1520
// back; Tape Mix weighs them linearly.
TEST(TapeWowMix, MixBlendsWetAndDry)
{
    const auto wet = [](int i) { return 0.3f * std::sin(0.01f * float(i)); };
    const auto dry = [](int i) { return 0.2f * std::cos(0.02f * float(i)); };
    for (const float mix : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        auto rig = std::make_unique<WowRig>(48000.0f);
        for (int i = 0; i < 5000; ++i)
        {
            const float out = rig->step(wet(i), dry(i), 0.0f, 0.0f, 1.0f, mix);
            const double wetTape = i >= 1500 ? std::tanh(double(wet(i - 1500))) : 0.0;
            const double dryTape = i >= 1520 ? double(dry(i - 1520)) : 0.0;
            ASSERT_NEAR(out, mix * wetTape + (1.0 - mix) * dryTape, 1e-6) << "mix " << mix << " sample " << i;
        }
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
