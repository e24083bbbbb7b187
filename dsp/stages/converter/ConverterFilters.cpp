#include "ConverterFilters.h"

#include <cmath>

#include "../../Angles.h"

namespace
{
// The two pole pairs of the samplers' anti-alias filters, as multiples of the
// cutoff fc: poles at -sigma +/- j omegaD, natural frequency w0.
struct PolePairPrototype
{
    float omegaDSquaredPerHz2; // omegaD^2 / fc^2 (omegaD at least 1 rad/s)
    float w0SquaredPerHz2;     // w0^2 / fc^2
};
constexpr PolePairPrototype firstPolePair { 6.500896f, 10.6940565f };
constexpr PolePairPrototype secondPolePair { 37.889996f, 38.60943f };

// sigmaPerHz is sigma / (fc fs); dampingTerm is 2 sigma x 2 pi 0.4 fs / fc,
// the prototype's damping at the match frequency.
PolePairCoefficients polePairFor(float fc, const PolePairPrototype& prototype, float sigmaPerHz, float dampingTerm,
                                 const ConverterRates& rates) noexcept
{
    const float r = std::exp(-(sigmaPerHz * fc));
    const float omegaDSquared = prototype.omegaDSquaredPerHz2 * (fc * fc);
    const float omegaD = std::sqrt(omegaDSquared > 1.0f ? omegaDSquared : 1.0f);
    const float w0Squared = prototype.w0SquaredPerHz2 * (fc * fc);
    const float offResonance = w0Squared - rates.matchOmegaSquared;
    const float damping = dampingTerm * fc;
    const float prototypeMagnitude = w0Squared / std::sqrt(offResonance * offResonance + damping * damping);
    return matchedPolePair(r, omegaD * rates.reciprocalFs, matchAtFourTenthsOfRate, prototypeMagnitude);
}

void placeLanes(ConverterBlock& b, const ConverterRates& rates) noexcept
{
    const S1000Coefficients& s1000 = rates.s1000;
    for (int k = 0; k < 3; ++k)
    {
        BilinearSectionLaneCoefficients& a = b.antiAliasStages[k];
        a.set(AntiAliasLane::fixedElliptic, rates.fixedElliptic.section[k]);
        a.set(AntiAliasLane::deviceElliptic, b.deviceElliptic.section[k]);
        a.set(AntiAliasLane::s1000Elliptic, s1000.elliptic[k]);
        if (k < 2)
            a.set(AntiAliasLane::s1000LowRate, s1000.lowRateFirst[k]);

        BilinearSectionLaneCoefficients& r = b.reconstructionStages[k];
        r.set(ReconstructionLane::deviceElliptic, b.deviceElliptic.section[k]);
        r.set(ReconstructionLane::halfRateElliptic, b.halfRateElliptic.section[k]);
        r.set(ReconstructionLane::s1000Voicing, k < 2 ? s1000.voicing[k] : rates.fixedElliptic.section[0]);
        if (k < 2)
            r.set(ReconstructionLane::s1000LowRate, s1000.lowRateFirst[k]);
    }
    BilinearSectionLaneCoefficients& a = b.antiAliasStages[3];
    a.set(AntiAliasLane::secondDeviceElliptic, b.deviceElliptic.section[0]);
    a.set(AntiAliasLane::s1000EllipticLast, s1000.elliptic[3]);
    a.set(AntiAliasLane::s1000LowRateLast, s1000.lowRateLast);

    BilinearSectionLaneCoefficients& r = b.reconstructionStages[3];
    r.set(ReconstructionLane::s1000VoicingElliptic, rates.fixedElliptic.section[1]);
    r.set(ReconstructionLane::s1000LowRateLast, s1000.lowRateLast);
}
} // namespace

ConverterBlock ConverterBlock::forControls(const ControlValues& controls, const ConverterRates& rates) noexcept
{
    ConverterBlock b;
    b.device = deviceSettingsFor(controls, rates);
    const DeviceSettings& d = b.device;

    b.hold = { d.deviceStep, rates.rateStep, d.fastDevice, d.quantiserSteps, d.maxLevel };

    b.deviceElliptic = sixPoleElliptic(1.0f / std::tan(rates.prewarpFactor * d.deviceEllipticCutoff));
    b.halfRateElliptic = sixPoleElliptic(1.0f / std::tan(rates.prewarpFactor * d.halfRateCutoff));
    b.polePairs[0] = polePairFor(d.polePairCutoff, firstPolePair, rates.firstSigmaPerHz, rates.firstDampingTerm, rates);
    b.polePairs[1]
        = polePairFor(d.polePairCutoff, secondPolePair, rates.secondSigmaPerHz, rates.secondDampingTerm, rates);

    const MatchTerms& m = rates.match;
    b.amigaLowpass = MatchedDesign::onePole(d.amigaLowpassCorner, m.matchHz, m.cosMatch, m.twoPiOverFs);
    if (!std::isfinite(b.amigaLowpass.zero))
        b.amigaLowpass.zero = 0.0f; // the degenerate quadratic's root, as for the pole pairs

    // Held below Nyquist like every other corner: only at working rates of
    // about 12 Hz and below would the 5 Hz corner reach it.
    const float highpassAngle = rates.prewarpFactor * d.amigaHighpassCorner;
    const float c = 1.0f / std::tan(highpassAngle < Angles::ceilingAngle ? highpassAngle : Angles::ceilingAngle);
    b.amigaHighpass = prewarpedHighpass(c);

    placeLanes(b, rates);
    return b;
}
