#pragma once

#include <cstring>

#include "ControlValues.h"

// Remembers the controls a per-block design was made from, so the design is
// redone only when a control's bits change; small blocks then cost about
// what large ones do. Bits, not values: a NaN control is as unchanged as any
// other, and -0 and +0 count as different.
class ControlsSeen
{
public:
    // True (and the controls remembered) when they differ from the last ones,
    // or after forget().
    bool changed(const ControlValues& controls) noexcept
    {
        if (valid && std::memcmp(&last, &controls, sizeof last) == 0)
            return false;
        last = controls;
        valid = true;
        return true;
    }

    // For a change of anything else the design reads (the rate).
    void forget() noexcept { valid = false; }

private:
    ControlValues last {};
    bool valid = false;
};
