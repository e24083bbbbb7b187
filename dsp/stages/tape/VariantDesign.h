#pragma once

#include "EqualiserSection.h"
#include "VariantRow.h"

// The equaliser bands in the order the signal passes them.
constexpr int equaliserSections = 8;

// Everything a variant hands on when it becomes active.
struct VariantSettings
{
    EqualiserSection::Coefficients sections[equaliserSections];
    float variantLevel = 0.0f;
    float speedFactor = 0.0f;
    float wowDepthTarget = 0.0f;
};

namespace TapeVariants
{
enum class BandKind
{
    highPass,
    lowShelf,
    bell,
    highShelf,
    lowPass,
};

// The equaliser's order: each position's kind and the row's band there.
constexpr BandKind equaliserKinds[equaliserSections] = {
    BandKind::highPass, BandKind::lowShelf, BandKind::bell,    BandKind::bell,
    BandKind::bell,     BandKind::highShelf, BandKind::lowPass, BandKind::lowPass,
};

constexpr const VariantBand& equaliserBand(const VariantRow& row, int position)
{
    const VariantBand* const bands[equaliserSections] = {
        &row.highPass, &row.lowShelf, &row.bell1,     &row.bell2,
        &row.bell3,    &row.highShelf, &row.lowPass1, &row.lowPass2,
    };
    return *bands[position];
}

// Where a kind's weights are 0 or +-1 its mix skips those products.
constexpr EqualiserSection::Mix mixOf(BandKind kind)
{
    using Mix = EqualiserSection::Mix;
    switch (kind)
    {
    case BandKind::highPass: return Mix::highPass;
    case BandKind::bell: return Mix::bell;
    case BandKind::lowPass: return Mix::lowPass;
    case BandKind::lowShelf:
    case BandKind::highShelf: break;
    }
    return Mix::weighted;
}

// Bit i set: the row's band at position i is active.
constexpr unsigned activeSections(const VariantRow& row)
{
    unsigned mask = 0;
    for (int i = 0; i < equaliserSections; ++i)
        if (equaliserBand(row, i).active)
            mask |= 1u << i;
    return mask;
}

// piOverFs is 3.1415927 / fs; frequencies above frequencyLimit (0.45 fs)
// act at the limit. An inactive band has no frequency or Q to design from:
// it passes its input, and its integrators stay at zero.
EqualiserSection::Coefficients designSection(BandKind kind, const VariantBand& band, float piOverFs,
                                             float frequencyLimit) noexcept;

VariantSettings designVariant(const VariantRow& row, float piOverFs, float frequencyLimit) noexcept;
} // namespace TapeVariants
