#pragma once

// The device's sample clock against the working rate, in integer units of
// 1 / (deviceStep x rateStep) s: each working-rate sample adds deviceStep,
// and a device tick spends rateStep.
struct DeviceClock
{
    int devicePhase = 0;

    struct Tick
    {
        bool ticked;
        float tickFraction; // Z, on a tick: where in the past sample it fell, (0, 1]
    };

    // Moves the phase on by one sample; true if the device ticked in it.
    bool step(int deviceStep, int rateStep, bool fastDevice) noexcept
    {
        const int s = devicePhase + deviceStep;
        const bool ticked = s >= rateStep;
        // A device faster than the working rate ticks on every sample and
        // would run its phase up without bound (and overflow). While it is
        // bypassed as a fast device the phase stands still, so the next
        // slower device starts as if the fast one had never run. A device
        // only just faster than the working rate still uses the hold: its
        // phase is held at rateStep, which ticks on every sample at the
        // earliest instant just as any larger phase would.
        if (!fastDevice)
        {
            const int next = ticked ? s - rateStep : s;
            devicePhase = next < rateStep ? next : rateStep;
        }
        return ticked;
    }

    // Z of a tick in the sample that began at phase `previous`: a function of
    // the phase alone while the steps stay the same.
    static float tickFraction(int previous, int deviceStep, int rateStep) noexcept
    {
        const float z = float(rateStep - previous) / float(deviceStep);
        const float upper = z < 1.0f ? z : 1.0f;
        return upper > 0.000001f ? upper : 0.000001f;
    }

    Tick advance(int deviceStep, int rateStep, bool fastDevice) noexcept
    {
        const int previous = devicePhase;
        if (!step(deviceStep, rateStep, fastDevice))
            return { false, 0.0f };
        return { true, tickFraction(previous, deviceStep, rateStep) };
    }
};
