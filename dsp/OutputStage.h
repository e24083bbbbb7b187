#pragma once

// Volume and mute, then the output bound. Written so that NaN leaves as -4:
// both comparisons are false for NaN.
inline float outputStage(float chainOut, float volume, float mute) noexcept
{
    const float y = chainOut * volume * (1.0f - mute);
    const float lowerBounded = y > -4.0f ? y : -4.0f;
    return lowerBounded < 4.0f ? lowerBounded : 4.0f;
}
