#pragma once

#include "IndexConversion.h"
#include "SyncRatios.h"

// The shape of the current grain, recomputed every sample from the smoothed
// Grain Size and Stretch.
struct GrainGeometry
{
    int grainLength = 0;      // G, in samples
    float stretchFactor = 0;  // st, 0.25 .. 4
    float grainLag = 0;       // how far back the read moves at each grain boundary
    // From the lag, for the read offset's bounds: the nearer tap stays at
    // least 2 samples behind the write, the farther one inside the store.
    float nearestOffset = -2.0f; // -(max(-lag, 0) + 2)
    float fartherTapReach = 0;   // max(lag, 0)
};

// Written so that a NaN factor leaves as 0.25.
inline float limitStretchFactor(float stretch) noexcept
{
    const float raised = stretch > 0.25f ? stretch : 0.25f;
    return raised < 4.0f ? raised : 4.0f;
}

// `grainScale` is 0.001 fs (milliseconds to samples).
inline GrainGeometry shapeGrain(float grainSizeMs, float stretch, bool melodicMode, bool syncOn, float grainScale,
                                int melodicMinimumGrain) noexcept
{
    int grainLength = truncateToIndex(grainSizeMs * grainScale);
    if (melodicMode && grainLength < melodicMinimumGrain)
        grainLength = melodicMinimumGrain;
    if (grainLength < 2)
        grainLength = 2;

    float stretchFactor = limitStretchFactor(stretch);
    if (syncOn)
        stretchFactor = snapToSyncRatio(stretchFactor);

    const float grainLag = (1.0f - 1.0f / stretchFactor) * float(grainLength);
    const float nearerTapReach = -grainLag > 0.0f ? -grainLag : 0.0f;
    const float fartherTapReach = grainLag > 0.0f ? grainLag : 0.0f;
    return { grainLength, stretchFactor, grainLag, -(nearerTapReach + 2.0f), fartherTapReach };
}
