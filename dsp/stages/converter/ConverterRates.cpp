/*
 * Computes, once per working rate fs, the constants the per-block set-up and the samples only
 * read: clock steps, a 5 Hz input DC blocker, the cutoff ceiling and prewarp factor, the fixed
 * elliptic, pole-pair terms, S1000 coefficients and the LED filter.
 */
#include "ConverterRates.h"

#include <cmath>

#include "../../Angles.h"

namespace
{
constexpr double inputDcCorner = 5.0; // Hz

// The Amiga 500's LED filter: a two-pole low-pass of 3090.53 Hz and Q 0.66.
constexpr float ledSigma = 14710.889f;
constexpr float ledOmega = 12675.289f;

float ledPrototypeMagnitude(float hz) noexcept
{
    const float real = 1.0f - (0.0003235691f * hz) * (0.0003235691f * hz);
    const float imaginary = 0.00049025624f * hz;
    return 1.0f / std::sqrt(real * real + imaginary * imaginary);
}
} // namespace

ConverterRates ConverterRates::forRate(float fs) noexcept
{
    ConverterRates k;
    k.fs = fs;
    // Just above fs, so a device running at exactly fs, such as Clean, is not counted as fast and
    // still goes through the hold.
    k.fastDeviceThreshold = 1.0001f * fs;
    k.rateStep = int(fs);

    const float t = float(Angles::piDouble * inputDcCorner) / fs;
    k.inputDcBlocker = dcBlockerTerms(t);

    k.cutoffCeiling = Angles::ceilingFraction * fs;
    k.prewarpFactor = Angles::pi / fs;

    // At fs 48000 the ceiling is 21600, so the fixed elliptic sits at 20000; at 44100 the ceiling,
    // 19845, wins.
    const float fixedCutoff = k.cutoffCeiling < 20000.0f ? k.cutoffCeiling : 20000.0f;
    k.fixedElliptic = sixPoleElliptic(1.0f / std::tan(Angles::pi * fixedCutoff / fs));

    k.reciprocalFs = 1.0f / fs;
    k.secondSigmaPerHz = 0.8481937f / fs;
    k.firstSigmaPerHz = 2.047721f / fs;
    k.secondDampingTerm = 4.263487f * fs;
    k.firstDampingTerm = 10.292968f * fs;
    k.matchOmegaSquared = 6.316547f * (fs * fs);

    k.s1000 = S1000Coefficients::forRate(fs);

    k.match = MatchTerms::forRate(fs);
    // The LED pair is matched at the shared match frequency, with the prototype's magnitude there
    // as its target.
    k.led = matchedPolePair(std::exp(-(ledSigma / fs)), ledOmega / fs, MatchAngle::of(Angles::twoPi * k.match.matchHz / fs),
                            ledPrototypeMagnitude(k.match.matchHz));
    return k;
}
