#pragma once

// One equaliser band of a tape variant as voiced: frequency in Hz, Q, gain in
// dB. `damping` is 1/Q, kept as voiced where a row holds it directly. A band
// that is not active has no frequency or Q at all and passes its input.
struct VariantBand
{
    bool active = false;
    float frequency = 0.0f;
    float q = 0.0f;
    float damping = 0.0f;
    float gainDb = 0.0f;
};

namespace TapeVariants
{
constexpr VariantBand off {};

// High- or low-pass from its Q.
constexpr VariantBand pass(float frequency, float q) { return { true, frequency, q, 1.0f / q, 0.0f }; }

// High-pass voiced with its damping 1/Q.
constexpr VariantBand damped(float frequency, float damping) { return { true, frequency, 1.0f / damping, damping, 0.0f }; }

// Shelf or bell.
constexpr VariantBand band(float gainDb, float frequency, float q) { return { true, frequency, q, 1.0f / q, gainDb }; }
} // namespace TapeVariants

// One tape variant (a speed or tone setting of a machine), in the order the
// voicing tables list it; the equaliser runs the bands in its own order.
struct VariantRow
{
    float levelDb;
    float tapeSpeedIps;
    VariantBand highPass, lowShelf, lowPass1, lowPass2;
    VariantBand bell1, bell2, bell3, highShelf;
};

struct Machine
{
    const char* name;
    int firstRow;
    int variants;
};
