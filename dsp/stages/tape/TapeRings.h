#pragma once

#include <cstdint>

#include "../../blocks/Ring.h"
#include "../../blocks/WindowedRing.h"

// The tape path's delay lines, all addressed by the shared ring index.
using TapeInputRing = Ring<8192>; // repitchOut, read by the upsampler and the dry path
using WowRing = Ring<16384>;      // wearOut, read by the wow and flutter delay

// A 32-entry ring of hysteresis output at twice the rate, for the decimator:
// window(ringIndex)[31 - k] is the value k samples back, 0 <= k < 32.
using HalfBandRing = WindowedRing<32>;
