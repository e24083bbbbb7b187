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

    Tick advance(int deviceStep, int rateStep, bool fastDevice) noexcept
    {
        const int previous = devicePhase;
        const int s = previous + deviceStep;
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
        if (!ticked)
            return { false, 0.0f };
        const float z = float(rateStep - previous) / float(deviceStep);
        const float upper = z < 1.0f ? z : 1.0f;
        return { true, upper > 0.000001f ? upper : 0.000001f };
    }
};
