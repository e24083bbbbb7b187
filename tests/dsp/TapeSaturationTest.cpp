#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "CoreTables.h"
#include "SampleClock.h"
#include "stages/tape/HalfBand.h"
#include "stages/tape/JilesAtherton.h"
#include "stages/tape/TapeSaturation.h"

namespace
{
namespace JA = JilesAtherton;

// The saturation alone, one sample at a time, the way the tape path drives it.
struct SaturationRig
{
    explicit SaturationRig(float fs)
    {
        stage->setRate(fs);
        stage->clear();
        ring->clear();
    }

    float step(float input, float tapeDrive, float tapeBias, float speedFactor)
    {
        ring->write(clock.ringIndex, input);
        stage->prepareSample(tapeDrive, tapeBias, speedFactor, clock.pastFirstSample);
        const float y = stage->process(*ring, clock.ringIndex, clock.samplesSinceClear);
        clock.advance();
        return y;
    }

    std::unique_ptr<TapeSaturation> stage = std::make_unique<TapeSaturation>();
    std::unique_ptr<TapeInputRing> ring = std::make_unique<TapeInputRing>();
    SampleClock clock;
};

// The model's slope in double precision with the exact Langevin function.
double referenceSlope(double m, double h, double direction, double pinningTerm)
{
    const double he = h + 0.0016 * m;
    const double x = he / 22000.0;
    double l, dl;
    if (std::fabs(x) < 1e-4)
    {
        l = x / 3.0 - x * x * x / 45.0;
        dl = 1.0 / 3.0 - x * x / 15.0;
    }
    else
    {
        l = 1.0 / std::tanh(x) - 1.0 / x;
        dl = 1.0 / (x * x) - 1.0 / (std::sinh(x) * std::sinh(x));
    }
    const double delta = 350000.0 * l - m;
    const double den = direction * pinningTerm - 0.0016 * delta;
    const double irr = direction * delta >= 0.0 ? delta / den : 0.0;
    const double rev = dl / (1.0 - 0.17 * 0.0016 * 350000.0 / 22000.0 * dl);
    return 0.83 * irr + 0.17 * 350000.0 / 22000.0 * rev;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST(TapeHysteresis, SlopeAtRestIsTheInitialSusceptibility)
{
    // He = 0 takes the series branch: no division by zero, L = 0, L' = 1/3.
    const JA::Slope s = JA::slope(0.0f, 0.0f, 1.0f, JA::pinning);
    EXPECT_EQ(s.irreversible, 0.0f);
    EXPECT_FLOAT_EQ(s.reversible, 0.33333334f / (1.0f - 0.0043272725f * 0.33333334f));
    EXPECT_NEAR(s.value(), referenceSlope(0, 0, 1, 22410), 1e-6);
}

TEST(TapeHysteresis, SlopeFollowsTheModelOnBothSidesOfTheSeriesThreshold)
{
    // The threshold sits at He = 22 (x = 0.001). Just above it the closed
    // forms are differences of terms near 1e6 whose last bits (and tanh's)
    // leave up to about 25 % error in single precision; the error falls
    // below 1 % by He = 100 and is negligible from He = 1000 on.
    struct Case
    {
        float m, h, direction, tolerance;
    };
    const Case cases[] = {
        { 0.0f, 5.0f, 1.0f, 1e-5f },          { 0.0f, 21.99f, 1.0f, 1e-5f },
        { 0.0f, -21.99f, -1.0f, 1e-5f },      { 0.0f, 22.01f, 1.0f, 0.3f },
        { 0.0f, -30.0f, -1.0f, 0.3f },        { 0.0f, 100.0f, 1.0f, 0.01f },
        { 0.0f, 1000.0f, 1.0f, 1e-4f },       { 1000.0f, 2000.0f, 1.0f, 1e-4f },
        { 200000.0f, 30000.0f, 1.0f, 1e-4f }, { 200000.0f, 30000.0f, -1.0f, 1e-4f },
        { -300000.0f, -80000.0f, -1.0f, 1e-4f },
    };
    for (const Case& c : cases)
    {
        const double expected = referenceSlope(c.m, c.h, c.direction, 22410.0);
        const float got = JA::slope(c.m, c.h, c.direction, JA::pinning).value();
        EXPECT_NEAR(got, expected, std::fabs(expected) * c.tolerance) << "M " << c.m << " H " << c.h;
    }
}

// Just below x = 0.001 the direct form 1/x^2 - 1/sinh^2 x loses every digit
// in single precision; the series keeps the reversible slope at the exact
// Langevin value.
TEST(TapeHysteresis, SeriesBranchIsUsedJustBelowTheThreshold)
{
    for (const float he : { 21.99f, 10.0f, 1.0f })
    {
        const double x = he / 22000.0;
        const double dl = 1.0 / (x * x) - 1.0 / (std::sinh(x) * std::sinh(x));
        const double exact = dl / (1.0 - 0.17 * 0.0016 * 350000.0 / 22000.0 * dl);
        EXPECT_NEAR(JA::slope(0.0f, he, 1.0f, JA::pinning).reversible, exact, 1e-6 * exact) << he;
    }
}

TEST(TapeHysteresis, IrreversiblePartOnlyPullsTowardsTheAnhysteretic)
{
    // Above the anhysteretic curve (delta < 0) with the field rising, the
    // domain walls do not move: only the reversible part is left.
    const JA::Slope above = JA::slope(100000.0f, 1000.0f, 1.0f, JA::pinning);
    EXPECT_EQ(above.irreversible, 0.0f);
    const JA::Slope falling = JA::slope(100000.0f, 1000.0f, -1.0f, JA::pinning);
    EXPECT_GT(falling.irreversible, 0.0f);
}

TEST(TapeHysteresis, SolverTracesALoopWithRemanence)
{
    // A slow field cycle of 1.5 periods: coming down through H = 0 from
    // positive saturation leaves positive magnetisation, and going up leaves
    // negative; a zero step changes nothing.
    EXPECT_EQ(JA::heunStep(12345.0f, 10.0f, 10.0f, JA::pinning), 12345.0f);

    float m = 0.0f, h = 0.0f;
    float downward = 0.0f, upward = 0.0f;
    const int steps = 3000;
    for (int i = 1; i <= steps; ++i)
    {
        const float next = 60000.0f * std::sin(3.0f * 3.14159265f * float(i) / float(steps));
        m = JA::bounded(JA::heunStep(m, h, next, JA::pinning));
        if (h > 0.0f && next <= 0.0f)
            downward = m;
        if (h < 0.0f && next >= 0.0f)
            upward = m;
        h = next;
    }
    EXPECT_GT(downward, 10000.0f);
    EXPECT_LT(upward, -10000.0f);
}

TEST(TapeHysteresis, BoundKeepsMagnetisationFiniteAndNotANumberAtTheTop)
{
    EXPECT_EQ(JA::bounded(notANumber), 700000.0f);
    EXPECT_EQ(JA::bounded(infinity), 700000.0f);
    EXPECT_EQ(JA::bounded(-infinity), -700000.0f);
    EXPECT_EQ(JA::bounded(-1e9f), -700000.0f);
    EXPECT_EQ(JA::bounded(-123.5f), -123.5f);
    EXPECT_EQ(JA::bounded(699999.94f), 699999.94f);
}

namespace
{
// The saturation stage alone on a 1 kHz sine, after its start-up.
struct SaturationRun
{
    float fs = 48000.0f;
    float tapeDrive = 0.0f;
    float tapeBias = 0.5f;
    float speedFactor = 1.0f;

    // Ratio of output to input level over the second half of one second.
    double gain(float amplitude) const
    {
        SaturationRig rig(fs);
        const int n = int(fs);
        double in = 0.0, out = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const float x = amplitude * std::sin(6.2831853f * 1000.0f * float(i) / fs);
            const float y = rig.step(x, tapeDrive, tapeBias, speedFactor);
            if (i >= n / 2)
            {
                in += double(x) * x;
                out += double(y) * y;
            }
        }
        return std::sqrt(out / in);
    }
};
} // namespace

TEST(TapeSaturation, SmallSignalGainFallsWithDrive)
{
    struct Case
    {
        float drive, amplitude;
        double gain;
    };
    // Figures of the same model in double precision with the exact Langevin
    // function. At full drive and low level single precision moves them by
    // a per cent or so through the cancellation near the series threshold.
    const Case cases[] = {
        { 0.0f, 0.01f, 0.993 },
        { 1.0f, 0.01f, 0.681 },
        { 1.0f, 0.1f, 0.790 },
    };
    for (const Case& c : cases)
    {
        SaturationRun run;
        run.tapeDrive = c.drive;
        EXPECT_NEAR(run.gain(c.amplitude), c.gain, 0.03 * c.gain) << "drive " << c.drive << " level " << c.amplitude;
    }
}

TEST(TapeSaturation, ControlValuesFollowDriveBiasAndSpeed)
{
    TapeSaturation stage;
    stage.setRate(48000.0f);
    stage.clear();
    struct Case
    {
        float drive, bias, driveFactor, pinningFactor, biasOffset;
    };
    const Case cases[] = {
        { 0.0f, 0.5f, 1.0f, 1.0f, 0.0f },
        { 0.3f, 1.0f, 2.71f, 2.5f, -0.25f },
        { 1.0f, 0.0f, 20.0f, 0.4f, 0.25f },
    };
    for (const Case& c : cases)
    {
        stage.prepareSample(c.drive, c.bias, 1.0f, 0);
        EXPECT_FLOAT_EQ(stage.driveFactor, c.driveFactor);
        EXPECT_FLOAT_EQ(stage.pinningFactor, c.pinningFactor);
        EXPECT_FLOAT_EQ(stage.biasOffset, c.biasOffset);
    }

    // The speed factor is taken whole on the first sample, then over 10 ms.
    stage.clear();
    stage.prepareSample(0.0f, 0.5f, 1.2226403f, 0);
    EXPECT_EQ(stage.smoothedSpeed, 1.2226403f);
    for (int i = 0; i < 480; ++i)
        stage.prepareSample(0.0f, 0.5f, 0.81790209f, 1);
    const float expected = 0.81790209f + (1.2226403f - 0.81790209f) * std::exp(-1.0f);
    EXPECT_NEAR(stage.smoothedSpeed, expected, 1e-4f);
    EXPECT_FLOAT_EQ(stage.totalDrive, stage.smoothedSpeed);

    // Values are kept while the controls rest; a clear must not leave them
    // taken for made, even when the smoother's reset state looks at rest
    // (speed 0) and the controls are the same again.
    stage.clear();
    stage.prepareSample(0.3f, 1.0f, 0.0f, 0);
    stage.prepareSample(0.3f, 1.0f, 0.0f, 1);
    EXPECT_FLOAT_EQ(stage.driveFactor, 2.71f);
    stage.clear();
    stage.prepareSample(0.3f, 1.0f, 0.0f, 0);
    EXPECT_FLOAT_EQ(stage.driveFactor, 2.71f);
    EXPECT_FLOAT_EQ(stage.biasOffset, -0.25f);
    stage.prepareSample(0.3f, 0.0f, 0.0f, 1);
    EXPECT_FLOAT_EQ(stage.pinningFactor, 0.4f);
}

// Whatever the input, the DC blocker's input is gated off while the filters
// and the model start up: the first 96 samples are silent, and from the 97th
// on the output is a 5 Hz first-order high-pass of the decimator's output
// taken from its 96th value, here worked out again in double precision.
TEST(TapeSaturation, OutputIsGatedForTheFirst96SamplesThenHighPassedAt5Hz)
{
    for (const float fs : { 44100.0f, 48000.0f })
    {
        SaturationRig rig(fs);
        const double t = 2.0 * M_PI * 5.0 / fs;
        double from = 0.0, previous = 0.0, reference = 0.0;
        for (int i = 0; i < 6000; ++i)
        {
            const float y = rig.step(0.8f * std::sin(0.3f * float(i)) + 0.2f, 1.0f, 0.2f, 1.8276628f);
            const double decimated = rig.stage->dcBlocker.previousInput;
            if (i < 96)
            {
                ASSERT_EQ(y, 0.0f) << "sample " << i;
                from = previous = decimated;
                continue;
            }
            reference = ((decimated - from) - (previous - from) + (1.0 - t) * reference) / (1.0 + t);
            previous = decimated;
            ASSERT_NEAR(y, reference, 4e-6 * std::max(1.0, std::fabs(reference))) << "sample " << i << " at " << fs;
        }
        EXPECT_GT(std::fabs(reference), 1e-3);
    }
}

TEST(TapeSaturation, SilenceStaysSilentAtCentreBiasAndSettlesOffCentre)
{
    for (const float bias : { 0.5f, 0.0f, 1.0f })
    {
        SaturationRig rig(48000.0f);
        float peakLate = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            const float y = rig.step(0.0f, 0.3f, bias, 1.0f);
            if (bias == 0.5f)
            {
                ASSERT_EQ(y, 0.0f);
            }
            if (i >= 95000)
                peakLate = std::fmax(peakLate, std::fabs(y));
        }
        EXPECT_LT(peakLate, 1e-5f) << "bias " << bias;
        // Off centre the offset holds the tape at a constant magnetisation.
        EXPECT_EQ(rig.stage->magnetisation == 0.0f, bias == 0.5f) << "bias " << bias;
    }
}

TEST(TapeSaturation, DelaysTheSignalBy20Samples)
{
    // Small impulse at drive 0: the model is nearly linear, so the response
    // peaks where the two half-band filters put their centres.
    SaturationRig rig(48000.0f);
    const int impulseAt = 200;
    int peakAt = -1;
    float peak = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        const float y = rig.step(i == impulseAt ? 0.001f : 0.0f, 0.0f, 0.5f, 1.0f);
        if (std::fabs(y) > peak)
        {
            peak = std::fabs(y);
            peakAt = i;
        }
    }
    EXPECT_EQ(peakAt - impulseAt, 20);
    EXPECT_NEAR(peak, 0.001f, 0.0001f);
}

namespace
{
// The impulse responses of the half-band filters, read through the
// functions that run them, as filters at twice the working rate.
struct HalfBandResponse
{
    double centre = 0.0;
    double odd[12] {}; // taps 1, 3, 5 .. 23 places either side of the centre

    double at(double twiceRateRadians) const
    {
        double h = centre;
        for (int i = 0; i < 12; ++i)
            h += 2.0 * odd[i] * std::cos((2 * i + 1) * twiceRateRadians);
        return h;
    }
};

HalfBandResponse interpolatorResponse()
{
    // The whole sample passes as it is; the half sample is the interpolation.
    HalfBandResponse r;
    r.centre = 1.0;
    auto ring = std::make_unique<TapeInputRing>();
    for (int i = 0; i < 8; ++i)
    {
        ring->clear();
        ring->write(100 - 8 + i, 1.0f);
        r.odd[i] = HalfBand::interpolate(*ring, 100);
        ring->clear();
        ring->write(100 - 9 - i, 1.0f);
        EXPECT_EQ(HalfBand::interpolate(*ring, 100), r.odd[i]) << "pair " << i; // symmetric
    }
    for (auto& h : r.odd)
        h *= 0.5;
    r.centre *= 0.5;
    return r;
}

HalfBandResponse decimatorResponse()
{
    HalfBandRing half, whole;
    HalfBandResponse r;
    half.clear();
    whole.clear();
    whole.write(100 - 12, 1.0f);
    r.centre = HalfBand::decimate(half, whole, 100);
    whole.clear();
    for (int i = 0; i < 12; ++i)
    {
        half.clear();
        half.write(100 - 11 + i, 1.0f);
        r.odd[i] = HalfBand::decimate(half, whole, 100);
    }
    return r;
}
} // namespace

// Unity gain at 0 Hz (0.9999999 and 1.0000000), flat to 0.004 dB up to
// 0.3 fs, and images and aliases from 0.7 fs up held 67 and 74 dB down.
TEST(TapeSaturation, HalfBandFiltersPassTheBandAndRejectTheImages)
{
    struct Case
    {
        const char* name;
        HalfBandResponse response;
        double dcGain, passbandDb, stopbandDb;
    };
    const Case cases[] = {
        { "interpolator", interpolatorResponse(), 0.9999999710, 0.0037, -67.5 },
        { "decimator", decimatorResponse(), 1.0000000434, 0.0028, -74.2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.response.at(0.0), c.dcGain, 1e-7);
        double passband = 0.0, stopband = -300.0;
        for (int k = 0; k <= 1000; ++k)
        {
            const double w = 0.3 * M_PI * k / 1000.0; // 0 .. 0.3 fs at the working rate
            passband = std::max(passband, std::fabs(20.0 * std::log10(std::fabs(c.response.at(w)))));
            stopband = std::max(stopband, 20.0 * std::log10(std::fabs(c.response.at(M_PI - w))));
        }
        EXPECT_LT(passband, c.passbandDb);
        EXPECT_LT(stopband, c.stopbandDb);
    }
}

TEST(TapeSaturation, ABadInputSampleLeavesTheStateFinite)
{
    for (const float bad : { notANumber, infinity, -infinity })
    {
        SaturationRig rig(48000.0f);
        float lateLevel = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const float y = rig.step(i == 1000 ? bad : 0.3f * std::sin(0.05f * float(i)), 0.6f, 0.5f, 1.0f);
            ASSERT_TRUE(std::isfinite(y)) << "sample " << i;
            ASSERT_TRUE(std::isfinite(rig.stage->magnetisation)) << "sample " << i;
            if (i >= 47000)
                lateLevel = std::fmax(lateLevel, std::fabs(y));
        }
        // Still following the sine, not pinned at a bound.
        EXPECT_GT(lateLevel, 0.05f);
        EXPECT_LT(std::fabs(rig.stage->magnetisation), 700000.0f);
    }
}
