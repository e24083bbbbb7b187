#pragma once

// Stretch On, either as held or toggled by each rise when Stretch Latch is on.
struct StretchLatch
{
    float stretchLatched = 0.0f;
    float stretchEngaged = 0.0f;
    float previousStretchOn = 0.0f;

    // Returns true on the sample the engine becomes engaged. The latch is
    // read after its update, so a latched press acts on the same sample.
    bool step(float stretchOn, bool stretchLatchOn, bool stretchLatchOff) noexcept
    {
        const float engagedBefore = stretchEngaged;
        if (stretchLatchOff)
            stretchLatched = 0.0f;
        else if (stretchOn > previousStretchOn)
            stretchLatched = 1.0f - stretchLatched;
        previousStretchOn = stretchOn;
        stretchEngaged = stretchLatchOn ? stretchLatched : stretchOn;
        return stretchEngaged > engagedBefore;
    }
};
