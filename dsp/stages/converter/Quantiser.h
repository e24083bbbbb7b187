#pragma once

#include <cmath>

// Rounds to the nearest of the 2N levels -1, -1 + 1/N, ..., (N - 1)/N; exact
// halves go upwards, nothing is dithered. Out-of-range input (and a value that
// is not a number) lands on the end levels.
inline float quantise(float v, float steps, float maxLevel) noexcept
{
    const float upper = v < 1.0f ? v : 1.0f;
    const float limited = upper > -1.0f ? upper : -1.0f;
    const float level = std::floor(steps * limited + 0.5f) / steps;
    return maxLevel < level ? maxLevel : level;
}
