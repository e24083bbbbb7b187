#pragma once

#include <cmath>
#include <limits>

// 10^(dB / 20), remembered for the last value: a gain control that has
// settled gives the same smoothed value on every sample.
struct DecibelGain
{
    float lastDecibels = std::numeric_limits<float>::quiet_NaN(); // equals no value
    float lastGain = 1.0f;

    float operator()(float decibels) noexcept
    {
        if (!(decibels == lastDecibels))
        {
            lastDecibels = decibels;
            lastGain = std::pow(10.0f, decibels * 0.05f);
        }
        return lastGain;
    }
};
