#pragma once

#include <cmath>

#include "../Angles.h"

// Rate terms of the matched designs (one-pole and pole-pair): their
// magnitudes are matched to the analog prototype at fm = min(0.4 fs, 20000).
struct MatchTerms
{
    float matchHz = 0.0f;     // fm
    float twoPiOverFs = 0.0f; // 6.2831855 / fs
    float cosMatch = 0.0f;    // cos(wm), wm = 2 pi fm / fs
    float twoCosMatch = 0.0f; // 2 cos(wm)

    static MatchTerms forRate(float fs) noexcept
    {
        MatchTerms t;
        const float matchLimit = 0.4f * fs;
        t.matchHz = matchLimit < 20000.0f ? matchLimit : 20000.0f;
        t.twoPiOverFs = Angles::twoPi / fs;
        t.cosMatch = std::cos(Angles::twoPi * t.matchHz / fs);
        t.twoCosMatch = 2.0f * t.cosMatch;
        return t;
    }
};
