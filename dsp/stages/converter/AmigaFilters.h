#pragma once

#include "../../blocks/MatchedOnePole.h"
#include "../../blocks/MatchedPolePair.h"

// The Amiga's output stage: a one-pole low-pass (its corner set by the
// model), a 5 Hz first-order high-pass, and the switchable LED filter.
struct AmigaHighpassCoefficients
{
    float c;          // 1 / tan(pi fHp / fs)
    float oneMinusC;
    float onePlusC;
};

struct AmigaHighpass
{
    float previousInput = 0.0f;  // u1, the previous low-pass output
    float previousOutput = 0.0f; // h1

    float process(float u, const AmigaHighpassCoefficients& k) noexcept
    {
        const float h = (k.c * (u - previousInput) - k.oneMinusC * previousOutput) / k.onePlusC;
        previousInput = u;
        previousOutput = h;
        return h;
    }
};
