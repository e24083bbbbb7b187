#pragma once

#include <cmath>

// Tape speed for a stop progress q (0 running .. 1 stopped). Curve 1 is an
// exponential brake normalised to run exactly from 1 to 0, curve 0 a straight
// line; values between blend the two.
inline float tapeSpeedFor(float q, float curve) noexcept
{
    constexpr float expMinus5 = 0.006737947f;
    constexpr float oneOverOneMinusExpMinus5 = 1.0067836f;
    return curve * (std::exp(-5.0f * q) - expMinus5) * oneOverOneMinusExpMinus5 + (1.0f - curve) * (1.0f - q);
}
