#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Rounds to the nearest of the 2N levels -1, -1 + 1/N, ..., (N - 1)/N; exact
// halves go upwards, nothing is dithered. Out-of-range input (and a value that
// is not a number) lands on the end levels. Made once per run of samples, so
// the test on N and its reciprocal are not redone on every sample.
struct Quantiser
{
    float steps;    // N
    float maxLevel; // (N - 1) / N
    // Every device's N is a power of two, whose reciprocal is exact: the
    // product then has the quotient's bits, without the division's latency.
    bool powerOfTwo;
    float reciprocal;

    Quantiser(float n, float top) noexcept : steps(n), maxLevel(top)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &steps, sizeof bits);
        const std::uint32_t exponent = (bits >> 23) & 0xFFu;
        powerOfTwo = (bits & 0x007FFFFFu) == 0 && exponent >= 1u && exponent <= 253u;
        reciprocal = 1.0f / steps;
    }

    float operator()(float v) const noexcept
    {
        const float upper = v < 1.0f ? v : 1.0f;
        const float limited = upper > -1.0f ? upper : -1.0f;
        const float scaled = std::floor(steps * limited + 0.5f);
        const float level = powerOfTwo ? scaled * reciprocal : scaled / steps;
        return maxLevel < level ? maxLevel : level;
    }
};

inline float quantise(float v, float steps, float maxLevel) noexcept { return Quantiser(steps, maxLevel)(v); }
