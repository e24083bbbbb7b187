#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "DenormalsFlushed.h"
#include "blocks/MatchedOnePole.h"
#include "stages/tape/TapeVoicing.h"
#include "stages/tape/VariantSelection.h"
#include "stages/tape/VariantTable.h"

namespace
{
ControlValues machineAndVariant(float machine, float variant)
{
    ControlValues c;
    c.tapeMachine = machine;
    c.tapeVariant = variant;
    return c;
}

std::unique_ptr<TapeVoicing> makeVoicing(float fs, const ControlValues& controls)
{
    auto v = std::make_unique<TapeVoicing>();
    v->setRate(fs);
    v->clear();
    v->beginBlock(controls);
    return v;
}
} // namespace

TEST(TapeVoicing, MachineAndVariantSelectRowSpeedAndWowDepth)
{
    struct Case
    {
        float machine, variant;
        int row;
        float speedFactor, wowDepthTarget;
    };
    const Case cases[] = {
        { 3.0f, 0.0f, 7, 1.0f, 1.0f },                  // the defaults: "Flat Studio", 15 ips
        { 0.0f, 1.0f, 1, 0.81790209f, 0.70710677f },    // 30 ips
        { 0.0f, 3.0f, 1, 0.81790209f, 0.70710677f },    // past the last variant: the last
        { 1.0f, 1.0f, 3, 1.2226403f, 1.4142135f },      // 7.5 ips
        { 9.0f, 1.0f, 20, 1.4948492f, 2.0f },           // 3.75 ips
        { 10.0f, 1.0f, 22, 1.8276628f, 2.0f },          // 1.875 ips
        { 10.0f, 0.0f, 21, 2.2345743f, 2.0f },          // 0.9375 ips
        { 11.0f, 3.0f, 25, 1.8276628f, 2.0f },          // "Cassette Deck" has one variant
        { 3.7f, 0.0f, 7, 1.0f, 1.0f },                  // machine: largest k with value >= k
        { 15.0f, 0.0f, 25, 1.8276628f, 2.0f },
        { -2.0f, 0.0f, 0, 1.0f, 1.0f },
        { 5.0f, 2.9f, 12, 1.0f, 1.0f },                 // truncated after the addition
        { 2.0f, -1.0f, 4, 1.0f, 1.0f },                 // never below the machine's rows
    };
    for (const Case& c : cases)
    {
        auto v = makeVoicing(48000.0f, machineAndVariant(c.machine, c.variant));
        EXPECT_EQ(v->selectedVariant, c.row) << c.machine << " / " << c.variant;
        v->prepareSample(0.2f, 0.5f);
        EXPECT_TRUE(v->variantSwitch);
        EXPECT_FLOAT_EQ(v->speedFactor(), c.speedFactor) << "row " << c.row;
        EXPECT_FLOAT_EQ(v->wowDepthTarget(), c.wowDepthTarget) << "row " << c.row;
    }
}

TEST(TapeVoicing, VariantTableMatchesTheVoicing)
{
    using namespace TapeVariants;
    EXPECT_EQ(rows[17].levelDb, -20.4688f);
    EXPECT_EQ(rows[17].bell1.gainDb, 14.9997f);
    EXPECT_EQ(rows[17].bell2.frequency, 942.963f);
    EXPECT_EQ(rows[2].lowPass2.frequency, 23144.2f);
    EXPECT_EQ(rows[2].lowPass2.q, 2.5f);
    EXPECT_EQ(rows[21].tapeSpeedIps, 0.9375f);
    EXPECT_EQ(rows[25].highShelf.frequency, 19628.1f);
    EXPECT_EQ(rows[0].highPass.damping, 0.9203697f); // held as 1/Q
    EXPECT_NEAR(rows[0].highPass.q, 1.08652f, 1e-5f);
    EXPECT_EQ(machines[8].firstRow, 17);
    EXPECT_EQ(machines[10].variants, 4);

    // Which rows leave sections off, read across the whole table.
    for (int r = 0; r < rowCount; ++r)
    {
        const bool noHighPass = r == 14 || r == 18 || r == 20 || r == 22;
        const bool noLowPass = r == 0 || r == 1 || r == 4 || r == 8 || r == 9 || r == 11 || r == 15 || r == 17
                               || r == 18 || r == 24;
        const bool lowPass2 = r == 2 || r == 3 || r == 13 || r == 14 || r == 16 || (r >= 19 && r <= 22);
        EXPECT_EQ(rows[r].highPass.active, !noHighPass) << "row " << r;
        EXPECT_EQ(rows[r].lowPass1.active, !noLowPass) << "row " << r;
        EXPECT_EQ(rows[r].lowPass2.active, lowPass2) << "row " << r;
        EXPECT_TRUE(rows[r].lowShelf.active && rows[r].bell1.active && rows[r].bell2.active && rows[r].bell3.active
                    && rows[r].highShelf.active);
    }
}

TEST(TapeVoicing, EverySectionIsFiniteAndOffSectionsPassTheirInput)
{
    // Sections without frequency or Q must not be designed from zeros: that
    // gives 1/0 damping and NaN states that leak through the mix weights.
    for (const float fs : { 1.0f, 40.0f, 44100.0f, 48000.0f, 192000.0f })
    {
        for (int r = 0; r < TapeVariants::rowCount; ++r)
        {
            const VariantSettings s = TapeVariants::designVariant(TapeVariants::rows[r], 3.1415927f / fs, 0.45f * fs);
            for (const auto& c : s.sections)
                for (const float k : { c.a1, c.a2, c.a3, c.m0, c.m1, c.m2 })
                    ASSERT_TRUE(std::isfinite(k)) << "row " << r << " at " << fs;
        }
    }
    const auto off = TapeVariants::designSection(TapeVariants::BandKind::lowPass, TapeVariants::off, 1e-4f, 20000.0f);
    EqualiserSection section;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(section.process(0.25f * float(i), off), 0.25f * float(i));
}

TEST(TapeVoicing, ShortMixesMatchTheWeightedSum)
{
    // The low-pass, bell and high-pass skip their 0 and +-1 weights; the
    // result must be the full weighted sum's, sample for sample.
    for (int r = 0; r < TapeVariants::rowCount; ++r)
    {
        const VariantSettings s = TapeVariants::designVariant(TapeVariants::rows[r], 3.1415927f / 48000.0f, 21600.0f);
        for (const auto& c : s.sections)
        {
            auto weighted = c;
            weighted.mix = EqualiserSection::Mix::weighted;
            EqualiserSection shortMix, fullMix;
            for (int i = 0; i < 300; ++i)
            {
                const float u = std::sin(0.37f * float(i)) + (i == 5 ? 1.0f : 0.0f);
                ASSERT_EQ(shortMix.process(u, c), fullMix.process(u, weighted)) << "row " << r << " sample " << i;
            }
        }
    }
}

TEST(TapeVoicing, EqualiserFrequenciesStopAt045Fs)
{
    // At 48 kHz row 2's second low-pass (23144.2 Hz) and row 7's first
    // (22377.3 Hz) act at 21600 Hz.
    using namespace TapeVariants;
    const float piOverFs = 3.1415927f / 48000.0f;
    const auto limited = designSection(BandKind::lowPass, pass(21600.0f, 2.5f), piOverFs, 21600.0f);
    const auto row2 = designSection(BandKind::lowPass, rows[2].lowPass2, piOverFs, 21600.0f);
    EXPECT_EQ(row2.a2, limited.a2);
    EXPECT_EQ(row2.a3, limited.a3);
    const auto row7 = designSection(BandKind::lowPass, rows[7].lowPass1, piOverFs, 21600.0f);
    const auto row7Limited = designSection(BandKind::lowPass, pass(21600.0f, rows[7].lowPass1.q), piOverFs, 21600.0f);
    EXPECT_EQ(row7.a3, row7Limited.a3);
}

TEST(TapeVoicing, MatchedOnePolePairsAt48k)
{
    // Corner, pole, zero: 22000 Hz is Tape Wear 0 and Tape Bias from 0.5 up,
    // 18600 Hz the default wear, 7000 Hz Tape Bias 0, 5000 Hz Tape Wear 1.
    auto v = makeVoicing(48000.0f, ControlValues {});
    struct Case
    {
        float wear, pole, zero;
        float tolerance; // half a unit in the last digit given
    };
    const Case cases[] = {
        { 0.0f, 0.056146f, 0.1016f, 5e-5f },
        { 0.2f, 0.087621f, 0.11363f, 5e-6f },
        { 1.0f, 0.5197f, 0.15422f, 5e-5f },
    };
    for (const Case& c : cases)
    {
        v->prepareSample(c.wear, 0.5f);
        EXPECT_NEAR(v->wearCoefficients.pole, c.pole, c.tolerance) << c.wear;
        EXPECT_NEAR(v->wearCoefficients.zero, c.zero, c.tolerance) << c.wear;
    }
    v->prepareSample(0.0f, 0.0f);
    EXPECT_NEAR(v->biasCoefficients.pole, 0.4f, 1e-5f);
    EXPECT_NEAR(v->biasCoefficients.zero, 0.15033f, 2e-5f);
    v->prepareSample(0.0f, 0.25f);
    EXPECT_NEAR(v->biasCoefficients.pole, std::exp(-6.2831855f / 48000.0f * 14500.0f), 1e-6f);

    // 24 kHz through the 22000 Hz low-pass: about -2.7 dB.
    const float p = 0.056146f, z = 0.1016f;
    EXPECT_NEAR((1 - p) * (1 - z) / ((1 + z) * (1 + p)), 0.7288f, 1e-4f);
    MatchedOnePole lowPass;
    float peak = 0.0f;
    v->prepareSample(0.0f, 0.5f);
    for (int i = 0; i < 200; ++i)
    {
        const float y = lowPass.process(i % 2 == 0 ? 1.0f : -1.0f, v->wearCoefficients);
        if (i > 100)
            peak = std::fmax(peak, std::fabs(y));
    }
    EXPECT_NEAR(peak, 0.7288f, 2e-4f);
}

TEST(TapeVoicing, ZeroIsBoundedAndNotANumberTakesTheTop)
{
    EXPECT_EQ(MatchedDesign::limitedZero(std::numeric_limits<float>::quiet_NaN()), 0.95f);
    EXPECT_EQ(MatchedDesign::limitedZero(std::numeric_limits<float>::infinity()), 0.95f);
    EXPECT_EQ(MatchedDesign::limitedZero(1.7f), 0.95f);
    EXPECT_EQ(MatchedDesign::limitedZero(-0.3f), 0.0f);
    EXPECT_EQ(MatchedDesign::limitedZero(0.15f), 0.15f);

    // At a working rate of 1 Hz every corner lies far above the match
    // frequency; the design must still give a usable filter.
    auto v = makeVoicing(1.0f, ControlValues {});
    v->prepareSample(1.0f, 0.0f);
    for (const auto& c : { v->wearCoefficients, v->biasCoefficients })
    {
        EXPECT_TRUE(std::isfinite(c.pole));
        EXPECT_GE(c.zero, 0.0f);
        EXPECT_LE(c.zero, 0.95f);
    }
}

namespace
{
// Steps the voicing with a steady 1 kHz tone and reports when fadeGain
// reaches 0, when the switch happens and when the fade is back at 1,
// counted in samples from the row change.
struct FadeTimes
{
    int silentAt = -1, switchAt = -1, soundAt = -1, fullAt = -1;
    bool equaliserSilent = true;
};

FadeTimes crossFade(float fs)
{
    auto v = makeVoicing(fs, machineAndVariant(3.0f, 0.0f));
    for (int i = 0; i < 100; ++i)
    {
        v->prepareSample(0.2f, 0.5f);
        v->process(0.1f * std::sin(0.13f * float(i)));
    }
    v->beginBlock(machineAndVariant(3.0f, 1.0f));
    FadeTimes t;
    for (int i = 0; i < int(0.05f * fs); ++i)
    {
        v->prepareSample(0.2f, 0.5f);
        v->process(0.1f * std::sin(0.13f * float(i)));
        if (t.silentAt < 0 && v->fadeGain == 0.0f)
            t.silentAt = i;
        if (v->variantSwitch)
            t.switchAt = i;
        if (t.switchAt >= 0 && t.soundAt < 0 && v->fadeGain > 0.0f)
            t.soundAt = i;
        if (t.switchAt >= 0 && t.fullAt < 0 && v->fadeGain == 1.0f)
            t.fullAt = i;
        if (v->fadeGain == 0.0f && v->sections[7].ic2 != 0.0f && t.switchAt >= 0)
            t.equaliserSilent = false;
    }
    return t;
}
} // namespace

TEST(TapeVoicing, RowChangeFadesOutSwitchesAndFadesIn)
{
    // 5 ms out, one switch sample, 5 ms of silence, 20 ms back in.
    for (const float fs : { 44100.0f, 48000.0f })
    {
        const FadeTimes t = crossFade(fs);
        const float ms = fs / 1000.0f;
        EXPECT_NEAR(float(t.silentAt), 5.0f * ms, 1.0f) << fs;
        EXPECT_EQ(t.switchAt, t.silentAt + 1) << fs;
        EXPECT_NEAR(float(t.soundAt - t.switchAt), 5.0f * ms, 1.0f) << fs;
        EXPECT_NEAR(float(t.fullAt - t.switchAt), 25.0f * ms, 1.0f) << fs;
        EXPECT_TRUE(t.equaliserSilent) << fs;
    }
}

TEST(TapeVoicing, FirstSampleRunsAtFullGainAndUnchangedRowsNeverFade)
{
    auto v = makeVoicing(48000.0f, machineAndVariant(0.0f, 2.0f));
    v->prepareSample(0.2f, 0.5f);
    EXPECT_TRUE(v->variantSwitch);
    EXPECT_EQ(v->variantFade, 1.0f);
    EXPECT_EQ(v->fadeGain, 1.0f);
    EXPECT_NE(v->process(0.5f), 0.0f);

    // Variant 2 and 3 both mean the last of "Studio Master"'s two variants.
    v->beginBlock(machineAndVariant(0.0f, 3.0f));
    for (int i = 0; i < 1000; ++i)
    {
        v->prepareSample(0.2f, 0.5f);
        ASSERT_FALSE(v->variantSwitch);
        ASSERT_EQ(v->fadeGain, 1.0f);
    }
}

TEST(TapeVoicing, ChangeDuringTheSilenceSwitchesAgainAtOnce)
{
    auto v = makeVoicing(48000.0f, machineAndVariant(3.0f, 0.0f));
    v->prepareSample(0.2f, 0.5f);
    v->beginBlock(machineAndVariant(3.0f, 1.0f));
    do
        v->prepareSample(0.2f, 0.5f);
    while (!v->variantSwitch);
    EXPECT_EQ(v->activeVariant - 1, 8);
    for (int k = 0; k < 100; ++k)
        v->prepareSample(0.2f, 0.5f); // still silent: fade below 0
    ASSERT_EQ(v->fadeGain, 0.0f);

    v->beginBlock(machineAndVariant(6.0f, 0.0f));
    v->prepareSample(0.2f, 0.5f);
    EXPECT_TRUE(v->variantSwitch);
    EXPECT_EQ(v->activeVariant - 1, 14);
    EXPECT_EQ(v->variantFade, -0.25f);
}

namespace
{
// A section's gain at one frequency, from its impulse response.
double sectionResponseDb(const EqualiserSection::Coefficients& c, double hz, double fs)
{
    EqualiserSection section;
    double re = 0.0, im = 0.0;
    for (int n = 0; n < 32768; ++n)
    {
        const double h = section.process(n == 0 ? 1.0f : 0.0f, c);
        re += h * std::cos(2.0 * M_PI * hz * n / fs);
        im -= h * std::sin(2.0 * M_PI * hz * n / fs);
    }
    return 10.0 * std::log10(re * re + im * im);
}
} // namespace

// Responses of single bands at 48 kHz, worked out from the analog
// prototypes with the pre-warped frequency: the bell's skirts depend on its
// Q, the shelf sits at half its gain at its corner.
TEST(TapeVoicing, BandsRespondAsVoiced)
{
    struct Case
    {
        int row, section;
        double hz, dB;
    };
    const Case cases[] = {
        { 10, 3, 2000.0, -0.083754 },  // "Broadcast Reel" bell 2
        { 10, 3, 2500.0, -0.081116 },
        { 10, 3, 1800.0, -0.046511 },
        { 25, 1, 50.0, 3.533634 },     // "Cassette Deck" low shelf
        { 25, 1, 111.459, 2.038120 },
        { 25, 1, 200.0, 0.818050 },
    };
    for (const Case& c : cases)
    {
        const VariantSettings s = TapeVariants::designVariant(TapeVariants::rows[c.row], 3.1415927f / 48000.0f, 21600.0f);
        EXPECT_NEAR(sectionResponseDb(s.sections[c.section], c.hz, 48000.0), c.dB, 5e-5)
            << "row " << c.row << " section " << c.section << " at " << c.hz << " Hz";
    }
}

TEST(TapeVoicing, WavefrontGivesEachSectionsOwnBits)
{
    // Every row at three rates against the sections run one by one: each
    // output and the states it leaves, bit for bit, through a drain and a
    // reload in the middle. Signed zeros, tiny and large values included.
    const DenormalsFlushed denormalsFlushed;
    if (!EqualiserWavefront::available)
        GTEST_SKIP() << "no SSE";
    const auto bitsOf = [](float x) {
        std::uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    const auto input = [](int i) {
        switch (i % 50)
        {
        case 7: return -0.0f;
        case 8: return 0.0f;
        case 20: return 3e-20f;
        case 33: return -2e15f;
        default: return std::sin(0.23f * float(i)) * (i % 200 < 100 ? 1.0f : 1e-3f);
        }
    };
    for (const float fs : { 40.0f, 48000.0f, 192000.0f })
        for (int r = 0; r < TapeVariants::rowCount; ++r)
        {
            const VariantSettings s = TapeVariants::designVariant(TapeVariants::rows[r], 3.1415927f / fs, 0.45f * fs);
            EqualiserSection one[equaliserSections] = {}, lanes[equaliserSections] = {};
            std::vector<float> expected, got;
            EqualiserWavefront wavefront;
            wavefront.load(lanes, s.sections, equaliserSections);
            const auto drain = [&] {
                float out = 0.0f;
                while (wavefront.inFlight())
                    if (wavefront.step(0.0f, false, out))
                        got.push_back(out);
            };
            for (int i = 0; i < 600; ++i)
            {
                float u = input(i);
                for (int k = 0; k < equaliserSections; ++k)
                    if (s.sections[k].active)
                        u = one[k].process(u, s.sections[k]);
                expected.push_back(u);

                float out = 0.0f;
                if (wavefront.step(input(i), true, out))
                    got.push_back(out);
                if (i == 300)
                {
                    drain();
                    wavefront.store(lanes);
                    wavefront.load(lanes, s.sections, equaliserSections);
                }
            }
            drain();
            wavefront.store(lanes);
            ASSERT_EQ(got.size(), expected.size()) << "row " << r;
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(bitsOf(got[i]), bitsOf(expected[i])) << "row " << r << " at " << fs << " sample " << i;
            for (int k = 0; k < equaliserSections; ++k)
            {
                ASSERT_EQ(bitsOf(lanes[k].ic1), bitsOf(one[k].ic1)) << "row " << r << " section " << k;
                ASSERT_EQ(bitsOf(lanes[k].ic2), bitsOf(one[k].ic2)) << "row " << r << " section " << k;
            }
        }
}
