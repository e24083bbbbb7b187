#pragma once

#include "../ControlValues.h"

// Control smoothing without a start-up glide: the residual r is what is still
// to travel, so on the first sample after a clear (pastFirstSample = 0) the
// output equals the control exactly, and afterwards
// s = (1 - c) v + c s' for a constant control.
struct ControlSmoother
{
    float previousValue = 0.0f;
    float residual = 0.0f;

    float step(float value, int pastFirstSample, float coefficient) noexcept
    {
        residual = coefficient * (residual + float(pastFirstSample) * (value - previousValue));
        previousValue = value;
        return value - residual;
    }
};

constexpr float controlSmoothingCoefficient = 0.999f;

// The thirteen per-sample smoothers of the control side.
struct ControlSmoothing
{
    ControlSmoother mute, volume, stopCurve, tapeWear, oneMinusTapeBias, tapeDrive, repitch,
        grainSize, stretch, outputGain, inputGain, wowFlutter, tapeMix;

    SmoothedControls step(const ControlValues& c, int pastFirstSample) noexcept
    {
        constexpr float k = controlSmoothingCoefficient;
        const int p = pastFirstSample;
        return {
            mute.step(c.mute, p, k),
            volume.step(c.volume, p, k),
            stopCurve.step(c.stopCurve, p, k),
            tapeWear.step(c.tapeWear, p, k),
            oneMinusTapeBias.step(1.0f - c.tapeBias, p, k),
            tapeDrive.step(c.tapeDrive, p, k),
            repitch.step(c.repitch, p, k),
            grainSize.step(c.grainSize, p, k),
            stretch.step(c.stretch, p, k),
            outputGain.step(c.outputGain, p, k),
            inputGain.step(c.inputGain, p, k),
            wowFlutter.step(c.wowFlutter, p, k),
            tapeMix.step(c.tapeMix, p, k),
        };
    }
};
