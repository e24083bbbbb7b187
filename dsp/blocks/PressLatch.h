#pragma once

// A latching button: each rise of the press toggles the latched value
// (0 or 1), and the latch switched off clears it.
struct PressLatch
{
    float latched = 0.0f;
    float previousPress = 0.0f;

    void update(float press, bool latchOff) noexcept
    {
        if (latchOff)
            latched = 0.0f;
        else if (press > previousPress)
            latched = 1.0f - latched;
        previousPress = press;
    }
};
