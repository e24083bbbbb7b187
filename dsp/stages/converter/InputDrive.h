#pragma once

#include <cmath>

#include "../../blocks/DcBlocker.h"

// The converter's input drive: a soft curve whose small-signal gain is half
// the input gain (the converter sees the mean of the two channels), followed
// by a 5 Hz DC blocker that removes the curve's even-order offset.
struct InputDrive
{
    DcBlocker dcBlocker;

    // x is inputSum, g the linear input gain, k the device's inputDrive.
    float process(float x, float g, float k, DcBlockerTerms terms) noexcept
    {
        const float m = std::tanh(x * 0.5f * k * g) / k + x * x * 0.007954545f * k * (g * g);
        return dcBlocker.process(m, terms);
    }
};
