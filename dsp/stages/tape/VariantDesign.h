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

// piOverFs is 3.1415927 / fs; frequencies above frequencyLimit (0.45 fs)
// act at the limit. An inactive band has no frequency or Q to design from:
// it passes its input, and its integrators stay at zero.
EqualiserSection::Coefficients designSection(BandKind kind, const VariantBand& band, float piOverFs,
                                             float frequencyLimit) noexcept;

VariantSettings designVariant(const VariantRow& row, float piOverFs, float frequencyLimit) noexcept;
} // namespace TapeVariants
