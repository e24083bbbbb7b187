#pragma once

// Stop Time menu: the note length of a stop (and of each half of a loop
// cycle) in quarter-note beats. The triplets are the six-decimal values the
// menu has always used, not exact thirds, so periods stay as they were.
struct StopTimeEntry
{
    const char* label;
    float beats;
};

constexpr StopTimeEntry stopTimeTable[] = {
    { "1/32", 0.125f },
    { "1/16", 0.25f },
    { "1/8 Triplet", 0.333333f },
    { "1/16 Dotted", 0.375f },
    { "1/8", 0.5f },
    { "1/4 Triplet", 0.666667f },
    { "1/8 Dotted", 0.75f },
    { "1/4", 1.0f },
    { "1/2 Triplet", 1.333333f },
    { "1/4 Dotted", 1.5f },
    { "1/2", 2.0f },
    { "1/2 Dotted", 3.0f },
    { "1/1 (Whole)", 4.0f },
};

constexpr int stopTimeCount = int(sizeof(stopTimeTable) / sizeof(stopTimeTable[0]));

// Only exact menu positions select an entry; anything else (a fractional
// value from automation, out of range, NaN) falls back to the whole note.
inline float stopBeatsFor(float stopTime) noexcept
{
    for (int i = 0; i < stopTimeCount - 1; ++i)
        if (stopTime == float(i))
            return stopTimeTable[i].beats;
    return stopTimeTable[stopTimeCount - 1].beats;
}

// Samples per stop: periodBase is 60 fs. Never below one sample, NaN included.
inline float stopPeriodFor(float periodBase, float bpm, float stopBeats) noexcept
{
    const float period = periodBase / bpm * stopBeats;
    return period > 1.0f ? period : 1.0f;
}
