#pragma once

#include <cmath>

#include "../../Angles.h"

// The Melodic cross-fade (1 - cos(pi c / G)) / 2 at counter c of a grain of
// G samples. Every grain of one length runs through the same values, so each
// is kept by counter, tagged with the length it was made for; a grain beyond
// the table's reach (or a new length) computes it as before.
struct MelodicFade
{
    static constexpr int capacity = 48002; // counters 0 .. G for grains up to 0.25 s at 192 kHz

    struct Entry
    {
        int grainLength; // 0: empty (a grain is at least 2 samples long)
        float fade;
    };

    // Touches only the entries the rate's grains can reach.
    void setRate(float fs) noexcept
    {
        const int reach = int(0.25f * fs) + 2;
        used = reach < capacity ? reach : capacity;
        for (int i = 0; i < used; ++i)
            entries[i].grainLength = 0;
    }

    // 0 <= counter <= grainLength.
    float at(int counter, int grainLength) noexcept
    {
        if (counter < used && entries[counter].grainLength == grainLength)
            return entries[counter].fade;
        const float phi = float(counter) / float(grainLength);
        const float fade = (1.0f - std::cos(Angles::pi * phi)) * 0.5f;
        if (counter < used)
            entries[counter] = { grainLength, fade };
        return fade;
    }

    int used = 0;
    Entry entries[capacity];
};
