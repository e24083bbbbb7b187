#pragma once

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

// Tap B reads the current grain at the previous read offset, tap A the next
// grain one lag further back; the fade moves from B to A over the grain.
template <int Capacity>
float readGrains(const CircularStore<Capacity>& store, int write, GrainPosition previous, const GrainGeometry& grain,
                 bool melodicMode, int storeLength, MelodicFade& melodicFade) noexcept
{
    const float o = previous.readOffset;
    const float lag = grain.grainLag;
    const int base = write + 2 * storeLength;

    const FlooredIndex floorB = floorToIndex(o);
    const float tapB = readInterpolated(store, floorB.index + base, storeLength, o - floorB.whole);
    const FlooredIndex floorA = floorToIndex(o - lag);
    const float tapA = readInterpolated(store, floorA.index + base, storeLength, o - (floorA.whole + lag));

    const int counter = phaseCounter(previous.grainCounter, grain.grainLength);
    const float phi = melodicMode ? melodicFade.at(counter, grain.grainLength)
                                  : float(counter) / float(grain.grainLength);
    return tapA * phi + tapB * (1.0f - phi);
}
