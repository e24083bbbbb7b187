#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "CoreTables.h"
#include "StageRig.h"
#include "dsp/CoreFixture.h"

namespace
{
std::unique_ptr<StageRig<TapePath>> makeRig(float fs, const ControlValues& controls = {})
{
    auto rig = std::make_unique<StageRig<TapePath>>(fs);
    rig->controls = controls;
    rig->beginBlock();
    return rig;
}

std::uint32_t bitsOf(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// About 220 Hz at 48 kHz; the same fraction of any rate, so it never aliases.
float tone(int i)
{
    return 0.4f * std::sin(0.0288f * float(i));
}
} // namespace

TEST(TapePath, FirstSamplesAfterPreparation)
{
    // Silence at the defaults: only the hiss is left, at the figures the
    // noise generator's first value gives.
    auto core = makeCore(48000);
    const std::vector<float> out = runCore(*core, std::vector<float>(512, 0.0f));
    EXPECT_FLOAT_EQ(out[0], 7.3180223e-10f);
    for (const float y : out)
    {
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_LT(std::fabs(y), 1e-3f);
    }

    auto rig = makeRig(48000.0f);
    EXPECT_FLOAT_EQ(rig->step(0.0f), 8.6094376e-10f);
    EXPECT_EQ(rig->stage->voicing.selectedVariant, 7);
    EXPECT_EQ(rig->stage->voicing.fadeGain, 1.0f);
}

TEST(TapePath, VariantSwitchRunsBeforeTheSaturation)
{
    // After a clear the only speedFactor is the one the first sample's
    // switch takes; a saturation that ran first would scale by 1/0 and put
    // NaN into the decimator. Loud input from the first sample on.
    for (const float fs : { 44100.0f, 48000.0f })
    {
        auto rig = makeRig(fs);
        for (int i = 0; i < 4000; ++i)
        {
            const float y = rig->step(tone(i) + 0.3f);
            if (i == 0)
            {
                ASSERT_EQ(rig->stage->saturation.smoothedSpeed, 1.0f);
            }
            if (i < 96)
            {
                ASSERT_EQ(rig->stage->hysteresisOut, 0.0f) << "sample " << i;
            }
            ASSERT_TRUE(std::isfinite(y)) << "sample " << i;
        }
        EXPECT_NE(rig->stage->hysteresisOut, 0.0f);
    }
}

TEST(TapePath, WetAndDryPathsAreAligned)
{
    // An impulse with wow, hiss and drive off: the dry copy leaves exactly
    // dryDelay samples later and the wet one peaks at the same sample
    // (at 44.1 kHz the wet path is an eighth of a sample longer).
    struct Case
    {
        float fs;
        int dryDelay;
    };
    for (const Case c : { Case { 44100.0f, 1398 }, Case { 48000.0f, 1520 }, Case { 192000.0f, 6020 } })
    {
        ControlValues controls;
        controls.wowFlutter = 0.0f;
        controls.tapeWear = 0.0f;
        controls.tapeDrive = 0.0f;
        controls.tapeMachine = 4.0f; // "Lean Studio": no low-passes
        controls.tapeMix = 1.0f;
        auto wet = makeRig(c.fs, controls);
        controls.tapeMix = 0.0f;
        auto dry = makeRig(c.fs, controls);
        EXPECT_EQ(dry->stage->wowHissMix.dryDelay, c.dryDelay);

        const int impulseAt = 500;
        int wetPeakAt = -1, dryPeakAt = -1;
        float wetPeak = 0.0f, dryPeak = 0.0f;
        for (int i = 0; i < impulseAt + c.dryDelay + 200; ++i)
        {
            const float x = i == impulseAt ? 0.01f : 0.0f;
            const float w = std::fabs(wet->step(x));
            const float d = std::fabs(dry->step(x));
            if (w > wetPeak)
                wetPeak = w, wetPeakAt = i;
            if (d > dryPeak)
                dryPeak = d, dryPeakAt = i;
        }
        EXPECT_EQ(dryPeakAt - impulseAt, c.dryDelay) << c.fs;
        EXPECT_EQ(wetPeakAt - impulseAt, c.dryDelay) << c.fs;
    }
}

TEST(TapePath, BlockBoundariesChangeNothing)
{
    ControlValues controls;
    controls.wowFlutter = 1.0f;
    controls.tapeDrive = 0.8f;
    std::vector<float> reference;
    for (const int block : { 100000, 1, 7, 64 })
    {
        auto rig = makeRig(48000.0f, controls);
        std::vector<float> out;
        for (int i = 0; i < 20000; ++i)
        {
            if (i % block == 0)
                rig->beginBlock();
            out.push_back(rig->step(tone(i)));
        }
        if (reference.empty())
            reference = out;
        else
            ASSERT_EQ(out, reference) << "blocks of " << block;
    }
}

namespace
{
struct Setting
{
    const char* name;
    float drive, bias, wear, wow, machine, variant, mix;
};

const Setting settings[] = {
    { "defaults", 0.3f, 0.5f, 0.2f, 0.3f, 3.0f, 0.0f, 1.0f },
    { "hot", 1.0f, 0.0f, 1.0f, 1.0f, 10.0f, 0.0f, 1.0f },
    { "cold", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { "half", 1.0f, 1.0f, 1.0f, 1.0f, 8.0f, 0.0f, 0.5f },
};

ControlValues controlsFor(const Setting& s)
{
    ControlValues c;
    c.tapeDrive = s.drive;
    c.tapeBias = s.bias;
    c.tapeWear = s.wear;
    c.wowFlutter = s.wow;
    c.tapeMachine = s.machine;
    c.tapeVariant = s.variant;
    c.tapeMix = s.mix;
    return c;
}
} // namespace

TEST(TapePath, OneBadInputSampleLeavesEveryStageFinite)
{
    // The wet path bounds what the bad sample does; the dry path carries it
    // for exactly one sample, dryDelay later (the blend's 0 weight does not
    // cancel a NaN, and the output clamp writes that sample as -4).
    // Afterwards the path keeps following its input as a clean run does.
    const float bads[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() };
    for (const float fs : { 1.0f, 40.0f, 44100.0f, 48000.0f, 192000.0f })
        for (const Setting& s : settings)
            for (const float bad : bads)
            {
                auto rig = makeRig(fs, controlsFor(s));
                auto clean = makeRig(fs, controlsFor(s));
                const int badAt = 300;
                const int dryAt = badAt + rig->stage->wowHissMix.dryDelay;
                const int n = int(0.25f * fs) + 20000;
                float low = 1e9f, high = -1e9f, cleanLow = 1e9f, cleanHigh = -1e9f;
                for (int i = 0; i < n; ++i)
                {
                    const float y = rig->step(i == badAt ? bad : tone(i));
                    const float c = clean->step(tone(i));
                    ASSERT_TRUE(std::isfinite(rig->stage->hysteresisOut)) << s.name << " " << fs << " " << i;
                    ASSERT_TRUE(std::isfinite(rig->stage->wearOut)) << s.name << " " << fs << " " << i;
                    if (i != dryAt)
                    {
                        ASSERT_TRUE(std::isfinite(y)) << s.name << " " << fs << " " << bad << " sample " << i;
                    }
                    if (i >= n - 2000)
                    {
                        low = std::fmin(low, y), high = std::fmax(high, y);
                        cleanLow = std::fmin(cleanLow, c), cleanHigh = std::fmax(cleanHigh, c);
                    }
                }
                EXPECT_GT(high - low, 0.5f * (cleanHigh - cleanLow)) << s.name << " " << fs << " " << bad;
                EXPECT_GT(cleanHigh - cleanLow, 0.0f) << s.name << " " << fs;
            }
}

TEST(TapePath, CoreOutputStaysFiniteAtEveryRateAndSetting)
{
    // Never -4 (the clamp's mark for a result that is not a number) and,
    // at the usual rates, never silent where a tone goes in. At 1 and 40 Hz
    // every equaliser corner sits at 0.45 fs and little passes.
    for (const int rate : { 1, 40, 44100, 48000, 192000 })
        for (const Setting& s : settings)
        {
            auto core = makeCore(rate);
            core->zones = controlsFor(s);
            std::vector<float> in(size_t(rate / 4 + 3000));
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = 0.5f * tone(int(i));
            const std::vector<float> out = runCore(*core, in, 512);
            float peak = 0.0f;
            for (size_t i = 0; i < out.size(); ++i)
            {
                ASSERT_GT(out[i], -4.0f) << s.name << " at " << rate << " sample " << i;
                ASSERT_LT(out[i], 4.0f) << s.name << " at " << rate << " sample " << i;
                peak = std::fmax(peak, std::fabs(out[i]));
            }
            if (rate >= 44100)
            {
                EXPECT_GT(peak, 0.01f) << s.name << " at " << rate;
            }
        }
}

TEST(TapePath, PipelinedEqualiserWritesTheVoicingsOwnBits)
{
    // The wow ring, at every read and at the end, against a voicing run
    // sample by sample on the same hysteresis output and controls: at 48 kHz through variant switches
    // (the pipeline drains before each), and at 500 Hz, where the wow delay
    // swings across the pipeline's depth and it drains and refills.
    struct Case
    {
        float fs;
        long length;
    };
    for (const Case c : { Case { 48000.0f, 14000 }, Case { 500.0f, 14000 } })
    {
        ControlValues controls;
        controls.wowFlutter = 1.0f;
        controls.tapeDrive = 0.7f;
        controls.tapeWear = 0.6f;
        controls.tapeBias = 0.2f;
        auto rig = makeRig(c.fs, controls);
        TapeVoicing reference;
        reference.setRate(c.fs);
        reference.clear();
        std::vector<float> expected;
        float lastHysteresis = 0.0f;
        int near = 0, far = 0;
        for (long n = 0; n < c.length; ++n)
        {
            // A new machine every 1500 samples, variant and corners moving.
            rig->controls.tapeMachine = float(n / 1500 % 12);
            rig->controls.tapeVariant = float(n / 700 % 4);
            rig->controls.tapeWear = n % 3000 < 1500 ? 0.6f : 0.1f;
            if (n % 64 == 0)
            {
                rig->beginBlock();
                reference.beginBlock(rig->controls);
            }
            rig->step(0.5f * tone(int(n)) + (n % 5000 < 200 ? 0.4f : 0.0f));
            if (n > 0)
                expected.push_back(reference.process(lastHysteresis));
            lastHysteresis = rig->stage->hysteresisOut;
            reference.prepareSample(rig->smoothed.tapeWear, 1.0f - rig->smoothed.oneMinusTapeBias);
            // The two entries the wow delay has just read are in place.
            const float delay = rig->stage->wowHissMix.wow.wowDelay;
            for (const long k : { n - long(delay), n - long(delay) - 1 })
                if (k >= 0)
                {
                    ASSERT_EQ(bitsOf(rig->stage->wowRing.data[k]), bitsOf(expected[size_t(k)]))
                        << c.fs << " read at " << n << " of sample " << k;
                }
            near += delay < 6.0f ? 1 : 0;
            far += delay >= 13.0f ? 1 : 0;
        }
        for (size_t i = 0; i + 8 < expected.size(); ++i)
        {
            ASSERT_EQ(bitsOf(rig->stage->wowRing.data[i]), bitsOf(expected[i])) << c.fs << " sample " << i;
        }
        if (c.fs < 1000.0f)
        {
            EXPECT_GT(near, 0) << "the wow delay never forced a drain";
            EXPECT_GT(far, 100) << "the pipeline never had room";
        }
    }
}

// The frame tells the path before each pass whether its controls are
// settled; a steady voicing then skips its control side. Beside a twin that
// is never told, through variant switches and their fades, and wear and
// bias moves that glide and settle, and a new rate with its new corners,
// every output keeps its bits.
TEST(TapePath, SteadyVoicingPassesChangeNothing)
{
    struct Phase
    {
        int length;
        float machine, variant, wear, bias, rate;
    };
    const Phase phases[] = {
        { 20000, 3, 0, 0.7f, 0.5f, 48000 },  { 20000, 10, 0, 0.7f, 0.5f, 48000 }, { 100000, 10, 0, 0.1f, 0.5f, 48000 },
        { 100000, 10, 0, 0.1f, 0.2f, 48000 }, { 20000, 10, 1, 0.1f, 0.2f, 48000 }, { 20000, 10, 1, 0.1f, 0.2f, 44100 },
    };
    auto told = makeRig(48000.0f);
    auto twin = makeRig(48000.0f);
    int i = 0;
    long steadySamples = 0;
    for (const Phase& phase : phases)
    {
        for (auto* rig : { told.get(), twin.get() })
        {
            rig->controls.tapeMachine = phase.machine;
            rig->controls.tapeVariant = phase.variant;
            rig->controls.tapeWear = phase.wear;
            rig->controls.tapeBias = phase.bias;
            if (rig->stage->fs != phase.rate)
                rig->stage->setRate(phase.rate);
        }
        for (int done = 0; done < phase.length; ++done, ++i)
        {
            if (done % 512 == 0)
            {
                told->beginBlock();
                twin->beginBlock();
            }
            if (done % 512 % maxPassLength == 0)
            {
                SmoothedControls settled;
                const bool atRest = told->smoothing.atRest(told->controls, settled);
                told->stage->beginPass(atRest ? &settled : nullptr);
                steadySamples += told->stage->voicingSteady ? maxPassLength : 0;
            }
            const float a = told->step(tone(i));
            const float b = twin->step(tone(i));
            ASSERT_EQ(bitsOf(a), bitsOf(b)) << i;
        }
    }
    EXPECT_GT(steadySamples, 40000);
}
