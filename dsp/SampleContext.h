#pragma once

#include "ControlValues.h"
#include "SampleClock.h"

// What every stage's per-sample step may read besides its own state and the
// signal handed to it.
struct SampleContext
{
    const SmoothedControls& smoothed;
    const SampleClock& clock;
};

// The frame hands a stage at most this many samples at a time.
constexpr int maxPassLength = 64;
