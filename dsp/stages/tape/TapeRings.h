#pragma once

#include "../../Ring.h"

// The tape path's delay lines, all addressed by the shared ring index.
using TapeInputRing = Ring<8192>; // repitchOut, read by the upsampler and the dry path
using HalfBandRing = Ring<32>;    // hysteresis output at twice the rate, for the decimator
using WowRing = Ring<16384>;      // wearOut, read by the wow and flutter delay
