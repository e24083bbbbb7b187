/*
 * Checks the converter's filter designs by evaluating their coefficients as transfer functions on
 * the unit circle. Overloaded response helpers turn each coefficient struct into a complex gain at
 * a frequency, and the tests compare those gains in dB with expected ripple, peak and dip depths
 * or analog prototypes. Pole radii found from each biquad's denominator decide stability. Two
 * local structs fill the same nine section slots, one with a plain pre-warp and one from the
 * library, so a sweep over rates can compare them section by section.
 */
#include <cmath>
#include <complex>
#include <initializer_list>

#include <gtest/gtest.h>

#include "stages/converter/ConverterFilters.h"
#include "stages/converter/ConverterRates.h"

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// z^-1 on the unit circle at hz, with angle -2π·hz/fs. For example, hz = fs/4 gives -i.
Complex unitDelay(double hz, double fs) { return std::polar(1.0, -2.0 * pi * hz / fs); }

// Biquad with a0 normalised to 1. Coefficients are widened to double so the evaluation itself adds
// no float rounding to the tolerances.
Complex response(const BilinearCoefficients& k, double hz, double fs)
{
    const Complex z1 = unitDelay(hz, fs), z2 = z1 * z1;
    return (double(k.b0) + double(k.b1) * z1 + double(k.b2) * z2) / (1.0 + double(k.a1) * z1 + double(k.a2) * z2);
}

// Sections in series multiply, so their dB values add.
Complex response(const SixPoleEllipticCoefficients& k, double hz, double fs)
{
    return response(k.section[0], hz, fs) * response(k.section[1], hz, fs) * response(k.section[2], hz, fs);
}

// At 0 Hz z1 = 1, and the numerator's (1 + zero) cancels onePlusZero. The DC gain is then u / (1 -
// twoRCosTheta + rSquared), which the prototype tests require to be 1.
Complex response(const PolePairCoefficients& k, double hz, double fs)
{
    const Complex z1 = unitDelay(hz, fs);
    return (1.0 + double(k.zero) * z1) * double(k.u) / double(k.onePlusZero)
           / (1.0 - double(k.twoRCosTheta) * z1 + double(k.rSquared) * z1 * z1);
}

// A zero magnitude gives -infinity, which fails any EXPECT_NEAR.
double decibels(Complex h) { return 20.0 * std::log10(std::abs(h)); }

// Poles are the roots of z² + a1·z + a2. Complex arithmetic covers a negative discriminant, where
// the roots are a conjugate pair of equal modulus. A result of 1 or more means the section is
// unstable.
double largestPoleRadius(const BilinearCoefficients& k)
{
    const Complex a1 = k.a1, a2 = k.a2;
    const Complex root = std::sqrt(a1 * a1 - 4.0 * a2);
    return std::max(std::abs((-a1 + root) / 2.0), std::abs((-a1 - root) / 2.0));
}

// Only device and amigaModel differ from a default ControlValues. The block is built for the
// rate-dependent tables at fs.
ConverterBlock blockFor(float device, float fs, float amigaModel = 0.0f)
{
    ControlValues c;
    c.device = device;
    c.amigaModel = amigaModel;
    return ConverterBlock::forControls(c, ConverterRates::forRate(fs));
}
} // namespace

// The six-pole elliptic has 0.2 dB of ripple and its passband edge at the
// cutoff; the S1000's anti-alias elliptic 0.06 dB at 18932 Hz.
TEST(ConverterFilterDesign, EllipticLowpassesSitAtTheirCutoffs)
{
    // Each case names a design, the rate to evaluate it at, a frequency in Hz and the dB expected
    // there.
    struct Case
    {
        const char* name;
        SixPoleEllipticCoefficients k;
        double fs, hz, dB;
    };
    const Case cases[] = {
        { "fixed at 48k", ConverterRates::forRate(48000).fixedElliptic, 48000, 20000, -0.200 },
        { "fixed at 44.1k", ConverterRates::forRate(44100).fixedElliptic, 44100, 19845, -0.200 },
        { "fixed at 96k", ConverterRates::forRate(96000).fixedElliptic, 96000, 20000, -0.200 },
        { "fixed passband", ConverterRates::forRate(48000).fixedElliptic, 48000, 0, -0.200 },
        { "S612 device", blockFor(5, 48000).deviceElliptic, 48000, 12000, -0.200 },
        { "S900 half-rate", blockFor(2, 48000).halfRateElliptic, 48000, 20000, -0.200 },
        { "S950 Lo-Fi half-rate", blockFor(4, 48000).halfRateElliptic, 48000, 11025, -0.200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(decibels(response(c.k, c.hz, c.fs)), c.dB, 0.01);
    }
    // 1.2 x the cutoff (in the prototype's frequency) is 16.5 dB down.
    const double edge = 1.2 * std::tan(pi * 20000.0 / 48000.0);
    // edge is 1.2 times the pre-warped cutoff tan(π·20000/48000). atan(edge)·fs/π maps it back to
    // Hz at 48 kHz, so the 1.2 ratio holds in the prototype's frequency, not in Hz.
    EXPECT_NEAR(decibels(response(ConverterRates::forRate(48000).fixedElliptic, std::atan(edge) * 48000.0 / pi, 48000)),
                -16.50, 0.02);

    // The same -0.058 dB at 18932 Hz at three rates shows the four-section edge stays fixed in Hz
    // as fs changes.
    for (float fs : { 44100.0f, 48000.0f, 96000.0f })
    {
        const S1000Coefficients k = ConverterRates::forRate(fs).s1000;
        Complex h = 1.0;
        for (const auto& section : k.elliptic)
            h *= response(section, 18932.0, fs);
        EXPECT_NEAR(decibels(h), -0.058, 0.01) << fs;
    }
}

TEST(ConverterFilterDesign, S1000VoicingAndLowRateCascade)
{
    const S1000Coefficients k = ConverterRates::forRate(44100).s1000;
    // Peak section gives about +2.93 dB at 12601 Hz; the dip section about -4.39 dB at 14999 Hz.
    EXPECT_NEAR(decibels(response(k.voicing[0], 12601.0, 44100)), 2.93, 0.01);
    EXPECT_NEAR(decibels(response(k.voicing[1], 14999.0, 44100)), -4.39, 0.01);
    // The voicing is flat at 0 Hz and the cascade has unity gain there.
    EXPECT_NEAR(std::abs(response(k.voicing[0], 0, 44100) * response(k.voicing[1], 0, 44100)), 1.0, 1e-5);
    const Complex cascadeDc = response(k.lowRateFirst[0], 0, 44100) * response(k.lowRateFirst[1], 0, 44100)
                              * response(k.lowRateLast, 0, 44100);
    // DC gain of the first-order section, from its stored terms. The product with the three
    // biquads must be 1.
    const double poleDc = 2.0 * k.lowRatePole.a / (k.lowRatePole.cPlusA + k.lowRatePole.aMinusC);
    EXPECT_NEAR(std::abs(cascadeDc) * poleDc, 1.0, 1e-4);
}

// Matched designs at 48 kHz, to five digits.
TEST(ConverterFilterDesign, MatchedDesignsAt48k)
{
    const ConverterRates rates = ConverterRates::forRate(48000);
    EXPECT_NEAR(rates.led.r, 0.73604, 1e-5);
    EXPECT_NEAR(rates.led.twoCosTheta, 1.93067, 1e-5);
    EXPECT_NEAR(rates.led.u, 0.12071, 1e-5);
    EXPECT_NEAR(rates.led.zero, 0.32649, 1e-5);

    const ConverterBlock a500 = blockFor(6, 48000, 0.0f);
    EXPECT_NEAR(a500.amigaLowpass.pole, 0.56062, 1e-5);
    EXPECT_NEAR(a500.amigaLowpass.zero, 0.15513, 1e-5);
    const ConverterBlock a1200 = blockFor(6, 48000, 1.0f);
    EXPECT_NEAR(a1200.amigaLowpass.pole, 0.011048, 1e-6);
    EXPECT_NEAR(a1200.amigaLowpass.zero, 0.064575, 1e-6);

    const ConverterBlock s900 = blockFor(2, 48000);
    const double expected[2][3] = { { 0.51842, 0.81802, 0.33087 }, { 0.76176, 1.97489, 0.43432 } };
    for (int i = 0; i < 2; ++i)
    {
        const PolePairCoefficients& p = s900.polePairs[i];
        EXPECT_NEAR(p.r, expected[i][0], 1e-5);
        // twoCosTheta / 2 is cos θ, so acos gives the pole angle in radians. The tolerance is
        // looser than for r because acos amplifies rounding.
        EXPECT_NEAR(std::acos(p.twoCosTheta / 2.0), expected[i][1], 1e-4);
        EXPECT_NEAR(p.zero, expected[i][2], 1e-5);
    }
}

// Each pole pair keeps unity gain at 0 Hz and the analog prototype's
// magnitude at 0.4 fs; the LED filter the same at min(0.4 fs, 20000).
TEST(ConverterFilterDesign, PolePairsMatchTheirPrototypes)
{
    for (float fs : { 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (float device : { 2.0f, 3.0f, 4.0f })
        {
            SCOPED_TRACE(testing::Message() << "Device " << device << " at " << fs);
            const ConverterBlock b = blockFor(device, fs);
            const double fc = b.device.polePairCutoff;
            // The analog prototype is two pole pairs s² + 2σs + ω0², scaled by the cutoff: σ with
            // fc and ω0² with fc². At wm its gain is ω0² / (ω0² - wm² + j·2σ·wm).
            const double sigma[2] = { 2.047721 * fc, 0.8481937 * fc };
            const double w0Squared[2] = { 10.6940565 * fc * fc, 38.60943 * fc * fc };
            const double wm = 2.0 * pi * 0.4 * fs;
            for (int i = 0; i < 2; ++i)
            {
                const Complex analog = w0Squared[i] / (w0Squared[i] - wm * wm + Complex(0.0, 2.0 * sigma[i] * wm));
                EXPECT_NEAR(std::abs(response(b.polePairs[i], 0, fs)), 1.0, 1e-5);
                EXPECT_NEAR(decibels(response(b.polePairs[i], 0.4 * fs, fs)), decibels(analog), 0.01);
            }
        }
    for (float fs : { 22050.0f, 48000.0f, 96000.0f })
    {
        const ConverterRates rates = ConverterRates::forRate(fs);
        // For example, at 22050 Hz fm = 8820, at 48000 Hz 19200, and at 96000 Hz the cap gives
        // 20000.
        const double fm = std::min(0.4 * fs, 20000.0);
        const double w = 2.0 * pi * fm, w0 = 2.0 * pi * 3090.53, q = 0.66;
        const Complex analog = w0 * w0 / (w0 * w0 - w * w + Complex(0.0, w * w0 / q));
        EXPECT_NEAR(std::abs(response(rates.led, 0, fs)), 1.0, 1e-5);
        EXPECT_NEAR(decibels(response(rates.led, fm, fs)), decibels(analog), 0.02) << fs;
        // At ω = ω0 the analog gain is -j·q, a magnitude of 0.66, about -3.6 dB. Frequency warping
        // is allowed 0.3 dB here.
        EXPECT_NEAR(decibels(response(rates.led, 3090.53, fs)), decibels(w0 * w0 / Complex(0.0, w0 * w0 / q)), 0.3);
    }
}

// The Amiga high-pass is a first-order Butterworth: 3 dB down at its corner.
TEST(ConverterFilterDesign, AmigaHighpassCorner)
{
    for (float model : { 0.0f, 1.0f })
    {
        const ConverterBlock b = blockFor(6, 48000, model);
        const PrewarpedHighpassTerms& k = b.amigaHighpass;
        const double corner = b.device.amigaHighpassCorner;
        // h = (c (u - u1) - (1 - c) h1) / (1 + c)
        const Complex z1 = unitDelay(corner, 48000);
        // Response of the written recurrence with z1 for the previous sample. A first-order corner
        // gives half power, -3.0103 dB.
        const Complex h = double(k.c) * (1.0 - z1) / (double(k.onePlusC) + double(k.oneMinusC) * z1);
        EXPECT_NEAR(decibels(h), -3.0103, 0.001);
    }
}

namespace
{
// The S1000 sections as designed with the plain pre-warp 1 / tan(angle / fs),
// with no regard for Nyquist.
struct PlainS1000
{
    // Slot order: four elliptic sections, two low-rate sections, the last low-rate section, then
    // voicing peak and voicing dip. MendedS1000 uses the same order.
    BilinearCoefficients sections[9];
    FirstOrderLowpassCoefficients firstOrder;

    explicit PlainS1000(float fs)
    {
        using namespace S1000Design;
        // tan(angle/fs) is negative once angle/fs passes π/2, so c changes sign and the bilinear
        // map moves poles outside the unit circle.
        const float c = 1.0f / std::tan(ellipticAngle / fs);
        const float c1 = 1.0f / std::tan(lowRateAngle / fs);
        const float c2 = 1.0f / std::tan(lowRateLastAngle / fs);
        for (int i = 0; i < 4; ++i)
            sections[i] = bilinear(ellipticPrototype[i], c);
        sections[4] = bilinear(lowRatePrototype[0], c1);
        sections[5] = bilinear(lowRatePrototype[1], c1);
        sections[6] = bilinear(lowRateLastPrototype, c2);
        sections[7] = bilinear(voicingPeak, 1.0f / std::tan(voicingPeakAngle / fs));
        sections[8] = bilinear(voicingDip, 1.0f / std::tan(voicingDipAngle / fs));
        firstOrder = firstOrderLowpass(lowRatePoleCorner, c1);
    }
};

// Copies the library's coefficients for fs into the same nine slots, so index i compares like with
// like.
struct MendedS1000
{
    BilinearCoefficients sections[9];
    FirstOrderLowpassCoefficients firstOrder;

    explicit MendedS1000(float fs)
    {
        const S1000Coefficients k = S1000Coefficients::forRate(fs);
        for (int i = 0; i < 4; ++i)
            sections[i] = k.elliptic[i];
        sections[4] = k.lowRateFirst[0];
        sections[5] = k.lowRateFirst[1];
        sections[6] = k.lowRateLast;
        sections[7] = k.voicing[0];
        sections[8] = k.voicing[1];
        firstOrder = k.lowRatePole;
    }
};

template <typename Design>
double largestRadius(const Design& d)
{
    // Seeds the search with |aMinusC / cPlusA|, taken as the first-order section's pole modulus,
    // then takes the largest root modulus over all nine biquads.
    double r = std::abs(double(d.firstOrder.aMinusC) / double(d.firstOrder.cPlusA));
    for (const auto& s : d.sections)
        r = std::max(r, largestPoleRadius(s));
    return r;
}
} // namespace

// The fault: the S1000's fixed design frequencies are not held below Nyquist,
// so between about 9 and 38 kHz a pre-warp turns negative and a section's
// poles leave the unit circle.
TEST(ConverterS1000Stability, PlainDesignIsUnstableAtLowWorkingRates)
{
    // These rates must give at least one pole outside the unit circle; the rates in the next loop
    // must give none.
    for (float fs : { 16000.0f, 22050.0f, 24000.0f, 32000.0f, 37000.0f })
        EXPECT_GT(largestRadius(PlainS1000(fs)), 1.0) << fs;
    for (float fs : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        EXPECT_LT(largestRadius(PlainS1000(fs)), 1.0) << fs;
}

// Held only where the written design is unsafe: every section the plain
// design leaves below 0.49 fs keeps its coefficients bit for bit.
TEST(ConverterS1000Stability, StableAtEveryRateAndHeldOnlyNearNyquist)
{
    using namespace S1000Design;
    const float angles[9] = { ellipticAngle,    ellipticAngle,    ellipticAngle,    ellipticAngle,   lowRateAngle,
                              lowRateAngle,     lowRateLastAngle, voicingPeakAngle, voicingDipAngle };
    // Steps by 1 Hz up to 1000 and by 7 Hz after, roughly 27000 rates. ASSERT stops at the first
    // failing rate.
    for (int rate = 1; rate <= 192000; rate += (rate < 1000 ? 1 : 7))
    {
        const float fs = float(rate);
        const MendedS1000 mended(fs);
        const double radius = largestRadius(mended);
        // A non-finite radius would make the comparison below meaningless, so it is checked first.
        ASSERT_TRUE(std::isfinite(radius)) << rate;
        ASSERT_LT(radius, 1.0) << rate;

        const PlainS1000 plain(fs);
        for (int i = 0; i < 9; ++i)
        {
            // Sections whose angle/rate is at least 0.49π are near or past Nyquist. The library
            // may change those, so they are not compared.
            if (double(angles[i]) / rate >= 0.49 * pi)
                continue;
            const BilinearCoefficients& a = plain.sections[i];
            const BilinearCoefficients& b = mended.sections[i];
            // Exact float equality: outside that band the library's design must match the plain
            // pre-warp exactly.
            ASSERT_TRUE(a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2)
                << "section " << i << " at " << rate;
        }
        // The first-order section is built from lowRateAngle, so the same 0.49π test decides
        // whether it is compared.
        if (double(lowRateAngle) / rate < 0.49 * pi)
        {
            ASSERT_TRUE(mended.firstOrder.a == plain.firstOrder.a
                        && mended.firstOrder.aMinusC == plain.firstOrder.aMinusC
                        && mended.firstOrder.cPlusA == plain.firstOrder.cPlusA)
                << rate;
        }
    }
}

// At 32 kHz the voicing dip's 14999 Hz is 0.469 fs: a safe design, so the
// dip stays where it was written, with the prototype's depth
// 20 log10(0.3595806 / 0.5960686) = -4.39 dB, and 14 kHz is barely touched.
TEST(ConverterS1000Stability, VoicingDipKeepsItsFrequencyAt32k)
{
    const S1000Coefficients k = S1000Coefficients::forRate(32000.0f);
    EXPECT_NEAR(decibels(response(k.voicing[1], 14999.0, 32000)), -4.39, 0.01);
    // Scans 13 to 16 kHz in 1 Hz steps. deepest starts at 0 dB, so only cuts are recorded.
    double deepest = 0.0, deepestAt = 0.0;
    for (double hz = 13000.0; hz < 16000.0; hz += 1.0)
        if (const double dB = decibels(response(k.voicing[1], hz, 32000)); dB < deepest)
        {
            deepest = dB;
            deepestAt = hz;
        }
    EXPECT_NEAR(deepestAt, 14999.0, 1.0);
    // At 14 kHz the dip must cut less than 0.6 dB.
    EXPECT_GT(decibels(response(k.voicing[1], 14000.0, 32000)), -0.6);
}
