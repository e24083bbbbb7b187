#pragma once

#include "../../SameBits.h"

#include "GrainClock.h"
#include "IndexConversion.h"
#include "InterpolatedTap.h"
#include "MelodicFade.h"

// Cross-fade phase over the grain, 0 .. 1. When the grain shrinks between
// blocks (a smaller Grain Size, or Melodic to Rhythmic) the counter can stand
// past the new length for one sample; that sample is the grain's end, so the
// phase is held at 1 there instead of reaching counter / G (up to ~16).
inline int phaseCounter(int previousCounter, int grainLength) noexcept
{
    return previousCounter < grainLength ? previousCounter : grainLength;
}

// Where the two taps stand relative to the write position: whole samples
// and fractions, from the read offset and the lag alone. The read offset
// moves only at a grain's boundary, so a grain reuses them sample after
// sample; they are remade whenever either input's bits change.
struct GrainTapPlaces
{
    bool valid = false;
    float readOffset = 0.0f;
    float lag = 0.0f;
    int wholeB = 0;
    float fractionB = 0.0f;
    int wholeA = 0;
    float fractionA = 0.0f;

    void update(float o, float grainLag) noexcept
    {
        if (valid && sameBits(o, readOffset) && sameBits(grainLag, lag))
            return;
        const FlooredIndex floorB = floorToIndex(o);
        const FlooredIndex floorA = floorToIndex(o - grainLag);
        wholeB = floorB.index;
        fractionB = o - floorB.whole;
        wholeA = floorA.index;
        fractionA = o - (floorA.whole + grainLag);
        readOffset = o;
        lag = grainLag;
        valid = true;
    }
};

// Tap B reads the current grain at the previous read offset, tap A the next
// grain one lag further back; the fade moves from B to A over the grain.
template <int Capacity>
float readGrains(const CircularStore<Capacity>& store, int write, GrainPosition previous, const GrainGeometry& grain,
                 bool melodicMode, int storeLength, GrainTapPlaces& places, MelodicFade& melodicFade) noexcept
{
    places.update(previous.readOffset, grain.grainLag);
    const int base = write + 2 * storeLength;
    const float tapB = readInterpolated(store, places.wholeB + base, storeLength, places.fractionB);
    const float tapA = readInterpolated(store, places.wholeA + base, storeLength, places.fractionA);

    const int counter = phaseCounter(previous.grainCounter, grain.grainLength);
    const float phi = melodicMode ? melodicFade.at(counter, grain.grainLength)
                                  : float(counter) / float(grain.grainLength);
    return tapA * phi + tapB * (1.0f - phi);
}
