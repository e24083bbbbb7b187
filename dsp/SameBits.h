#pragma once

#include <cstdint>
#include <cstring>

// Equal bit patterns: a pure function given the same bits gives the same
// result, which == cannot promise (NaN, and -0 against +0).
inline bool sameBits(float a, float b) noexcept
{
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
