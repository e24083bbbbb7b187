#pragma once

#include <cmath>
#include <cstring>
#include <type_traits>

#include "../ControlValues.h"
#include "../SameBits.h"
#include "FourLanes.h"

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

// The thirteen per-sample smoothers of the control side, four side by side
// in SIMD lanes: each lane does ControlSmoother's operations in its order, so
// the values are the same bits. Lane k smooths the k-th field of
// SmoothedControls, its targets and results copied field by field; the last
// three lanes idle at 0.
struct ControlSmoothing
{
    static constexpr int count = 13;
    static constexpr int lanes = 16;
    static_assert(std::is_standard_layout_v<SmoothedControls> && sizeof(SmoothedControls) == count * sizeof(float),
                  "SmoothedControls is 13 floats, one per lane");

    alignas(16) float previousValue[lanes] {};
    alignas(16) float residual[lanes] {};

    SmoothedControls step(const ControlValues& c, int pastFirstSample) noexcept
    {
        alignas(16) float value[lanes];
        targets(c, value);
        const FourLanes k = FourLanes::all(controlSmoothingCoefficient);
        const FourLanes p = FourLanes::all(float(pastFirstSample));
        alignas(16) float smoothed[lanes];
        for (int i = 0; i < lanes; i += 4)
        {
            const FourLanes v = FourLanes::load(value + i);
            const FourLanes r = k * (FourLanes::load(residual + i) + p * (v - FourLanes::load(previousValue + i)));
            r.store(residual + i);
            v.store(previousValue + i);
            (v - r).store(smoothed + i);
        }
        SmoothedControls out;
        std::memcpy(&out, smoothed, sizeof out);
        return out;
    }

    // True when every smoother has arrived: its residual is +0 and its
    // control is finite and has the bits it had. A step then leaves the
    // state as it is and gives the controls themselves, whatever
    // pastFirstSample is, so the caller may skip the steps; `out` is that
    // output.
    bool atRest(const ControlValues& c, SmoothedControls& out) const noexcept
    {
        alignas(16) float value[lanes];
        targets(c, value);
        for (int i = 0; i < count; ++i)
            if (!(std::isfinite(value[i]) && sameBits(value[i], previousValue[i]) && sameBits(residual[i], 0.0f)))
                return false;
        std::memcpy(&out, value, sizeof out);
        return true;
    }

private:
    static void targets(const ControlValues& c, float* value) noexcept
    {
        SmoothedControls t;
        t.mute = c.mute;
        t.volume = c.volume;
        t.stopCurve = c.stopCurve;
        t.tapeWear = c.tapeWear;
        t.oneMinusTapeBias = 1.0f - c.tapeBias;
        t.tapeDrive = c.tapeDrive;
        t.repitch = c.repitch;
        t.grainSize = c.grainSize;
        t.stretch = c.stretch;
        t.outputGain = c.outputGain;
        t.inputGain = c.inputGain;
        t.wowFlutter = c.wowFlutter;
        t.tapeMix = c.tapeMix;
        std::memcpy(value, &t, sizeof t);
        for (int i = count; i < lanes; ++i)
            value[i] = 0.0f;
    }
};
