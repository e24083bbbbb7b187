#pragma once

#include "../../blocks/PressLatch.h"

// Stretch On, either as held or toggled by each rise when Stretch Latch is on.
struct StretchLatch
{
    PressLatch latch;
    float stretchEngaged = 0.0f;

    // Returns true on the sample the engine becomes engaged. The latch is
    // read after its update, so a latched press acts on the same sample.
    bool step(float stretchOn, bool stretchLatchOn, bool stretchLatchOff) noexcept
    {
        const float engagedBefore = stretchEngaged;
        latch.update(stretchOn, stretchLatchOff);
        stretchEngaged = stretchLatchOn ? latch.latched : stretchOn;
        return stretchEngaged > engagedBefore;
    }
};
