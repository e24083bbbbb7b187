#pragma once

#include "GrainGeometry.h"

struct GrainPosition
{
    float readOffset;
    int grainCounter;
};

// Where the grain taps read (relative to the sample being written) and how
// far into the current grain they are.
struct GrainClock
{
    float readOffset = 0.0f;
    int grainCounter = 0;

    // Returns the position of the previous sample: the taps read there, so a
    // boundary's move shows one sample later, when the cross-fade restarts.
    GrainPosition advance(const GrainGeometry& grain, bool rearm, float jump, int storeLength) noexcept
    {
        const GrainPosition previous { readOffset, grainCounter };
        const int G = grain.grainLength;
        const float lag = grain.grainLag;

        const float advance = grainCounter + 1 >= G ? lag : 0.0f;
        float offset = rearm ? float(-(G + 2)) : readOffset - advance;

        // Keep the nearer tap at least 2 samples behind the write, and the
        // farther one inside the store, by jumping 5 s either way.
        if (tooNear(offset, grain))
            offset -= jump;
        else if (tooFar(offset, grain, storeLength))
            offset += jump;
        readOffset = offset;

        grainCounter = grainCounter + 1 < G ? grainCounter + 1 : 0;
        return previous;
    }

    // Whether the read offset stays where it is unless a grain boundary
    // moves it.
    bool offsetInside(const GrainGeometry& grain, int storeLength) const noexcept
    {
        return !tooNear(readOffset, grain) && !tooFar(readOffset, grain, storeLength);
    }

private:
    static bool tooNear(float offset, const GrainGeometry& grain) noexcept { return offset > grain.nearestOffset; }
    static bool tooFar(float offset, const GrainGeometry& grain, int storeLength) noexcept
    {
        return offset - grain.fartherTapReach < float(-(storeLength - 3));
    }
};
