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
    return { grainLength, stretchFactor, grainLag };
}
