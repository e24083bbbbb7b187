#pragma once

#include <cstdint>

#include "../../Ring.h"
#include "DeviceClock.h"

// What the hold needs from the block's device settings.
struct HoldSettings
{
    int deviceStep = 1;
    int rateStep = 1;
    bool fastDevice = false;
    float quantiserSteps = 32768.0f; // N
    float maxLevel = 32767.0f / 32768.0f;
};

// Samples the anti-aliased signal at each device tick's exact instant by
// windowed-sinc interpolation, quantises and holds it, and hands the held
// staircase back at the working rate with every step band-limited, so the
// hold itself adds no aliasing. The signal leaves 31 samples late: sampled
// 15 samples before the tick instant, each step centred 16 samples after it.
struct BandLimitedHold
{
    static constexpr int taps = 32;

    DeviceClock clock;
    float heldValue = 0.0f;
    Ring<32> heldRing;

    // A tick's step residual R(m), m = 1..32, is added m - 1 samples after
    // the tick: R(1) at once, R(2..16) through delay chains of lengths 1..15,
    // R(17..32) through sixteen rings. All of them are kept here as one ring
    // of rows: row (ringIndex & 31) holds the residuals of that sample's tick
    // (zeros without one), column m - 1 the residual for tap m.
    float stepResiduals[taps][taps];

    // Observed by tests: the last sample's clock result.
    DeviceClock::Tick lastTick { false, 1.0f };

    void clear() noexcept;

    // antiAliasRing holds the current sample's entry already.
    float step(const Ring<32>& antiAliasRing, std::uint32_t ringIndex, const HoldSettings& settings) noexcept;
};
