#pragma once

#include <cmath>

#include "../../blocks/DcBlocker.h"

// The converter's input drive: a soft curve whose small-signal gain is half
// the input gain (the converter sees the mean of the two channels), followed
// by a 5 Hz DC blocker that removes the curve's even-order offset.
struct InputDrive
{
    static constexpr float channelMean = 0.5f;             // x is the sum of the two channels
    static constexpr float evenOrderWeight = 0.007954545f; // the x^2 term, per unit of drive

    DcBlocker dcBlocker;

    // The curve, before the DC blocker: x is inputSum, g the linear input
    // gain, k the device's inputDrive.
    static float curve(float x, float g, float k) noexcept
    {
        return std::tanh(x * channelMean * k * g) / k + x * x * evenOrderWeight * k * (g * g);
    }
};
