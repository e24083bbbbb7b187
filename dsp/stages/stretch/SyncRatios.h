#pragma once

// Musical stretch ratios for Sync Stretch. A factor below edges[i] snaps to
// ratios[i]; at or above the last edge it snaps to the last ratio. The thirds
// are six-decimal values, not exact fractions.
struct SyncRatios
{
    static constexpr int count = 12;
    static constexpr float edges[count - 1] = { 0.291f, 0.417f, 0.583f, 0.708f, 0.875f, 1.167f,
                                                1.417f, 1.75f,  2.333f, 2.833f, 3.5f };
    static constexpr float ratios[count] = { 0.25f,     0.333333f, 0.5f, 0.666667f, 0.75f, 1.0f,
                                             1.333333f, 1.5f,      2.0f, 2.666667f, 3.0f, 4.0f };
};

// Strict comparisons: a factor exactly on an edge goes to the ratio above it.
inline float snapToSyncRatio(float stretchFactor) noexcept
{
    for (int i = 0; i < SyncRatios::count - 1; ++i)
        if (stretchFactor < SyncRatios::edges[i])
            return SyncRatios::ratios[i];
    return SyncRatios::ratios[SyncRatios::count - 1];
}
