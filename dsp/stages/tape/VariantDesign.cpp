/*
 * Designs one variant table row into the settings handed on at a switch. designSection gives each
 * active band the shared a1, a2, a3 of a trapezoidal state-variable filter plus per-kind output
 * weights. designVariant runs it over the eight positions and adds level, speed factor and wow
 * depth.
 */
#include "VariantDesign.h"

#include <cmath>

namespace TapeVariants
{
EqualiserSection::Coefficients designSection(BandKind kind, const VariantBand& band, float piOverFs,
                                             float frequencyLimit) noexcept
{
    if (!band.active)
        return {};

    const float frequency = band.frequency < frequencyLimit ? band.frequency : frequencyLimit;
    // The frequency is prewarped: f = fs / 4 gives G = tan(pi / 4) = 1.
    const float bigG = std::tan(piOverFs * frequency);
    // a squared is the band's linear gain: +6 dB gives a of about 1.413 and a squared of about
    // 1.995.
    const float a = std::pow(10.0f, band.gainDb * 0.025f);

    float g = bigG;
    float k = band.damping;
    switch (kind)
    {
    case BandKind::lowShelf: g = bigG / std::sqrt(a); break;
    case BandKind::highShelf: g = bigG * std::sqrt(a); break;
    case BandKind::bell: k = 1.0f / (band.q * a); break;
    case BandKind::highPass:
    case BandKind::lowPass: break;
    }

    const float d = (g + k) * g + 1.0f;
    EqualiserSection::Coefficients c;
    c.active = true;
    c.a1 = 1.0f / d;
    c.a2 = g / d;
    c.a3 = g * g / d;
    c.mix = mixOf(kind);
    switch (kind)
    {
    case BandKind::highPass: c.m0 = 1.0f; c.m1 = -k; c.m2 = -1.0f; break;
    case BandKind::lowShelf: c.m0 = 1.0f; c.m1 = k * (a - 1.0f); c.m2 = a * a - 1.0f; break;
    case BandKind::bell: c.m0 = 1.0f; c.m1 = k * (a * a - 1.0f); c.m2 = 0.0f; break;
    case BandKind::highShelf: c.m0 = a * a; c.m1 = k * (1.0f - a) * a; c.m2 = 1.0f - a * a; break;
    case BandKind::lowPass: c.m0 = 0.0f; c.m1 = 0.0f; c.m2 = 1.0f; break;
    }
    return c;
}

VariantSettings designVariant(const VariantRow& row, float piOverFs, float frequencyLimit) noexcept
{
    VariantSettings s;
    for (int i = 0; i < equaliserSections; ++i)
        s.sections[i] = designSection(equaliserKinds[i], equaliserBand(row, i), piOverFs, frequencyLimit);

    s.variantLevel = std::pow(10.0f, row.levelDb / 20.0f);
    // At 7.5 ips the ratio is 2, giving speedFactor of about 1.223 and depth of about 1.414; at
    // 3.75 ips the depth reaches the cap of 2.
    const float speedRatio = 15.0f / row.tapeSpeedIps;
    s.speedFactor = std::pow(speedRatio, 0.29f);
    const float depth = std::sqrt(speedRatio);
    s.wowDepthTarget = depth < 2.0f ? depth : 2.0f;
    return s;
}
} // namespace TapeVariants
