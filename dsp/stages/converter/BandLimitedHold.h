#pragma once

#include <cstdint>

#include "../../SampleClock.h"
#include "../../blocks/Ring.h"
#include "../../blocks/WindowedRing.h"
#include "DeviceClock.h"
#include "PendingResiduals.h"
#include "TickTapCache.h"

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
    static constexpr int sampledBefore = 15;
    static constexpr int centredAfter = 16;
    static constexpr int delay = sampledBefore + centredAfter;

    DeviceClock clock;
    float heldValue = 0.0f;
    Ring<32> heldRing;
    // A tick that moves the held value by D adds D x (stepIntegral - unit
    // step) at tap m, m - 1 samples later; with the held value of 16 samples
    // back that makes a band-limited step centred 16 samples after the tick.
    PendingResiduals stepResiduals;
    TickTapCache tapCache; // derived from the class tables only

    // The last sample's clock result, for tests and measurements.
    DeviceClock::Tick lastTick { false, 1.0f };

    void clear() noexcept;

    // antiAliasRing holds the current sample's entry already.
    float step(const WindowedRing<32>& antiAliasRing, std::uint32_t ringIndex, const HoldSettings& settings) noexcept;
    // The same, with the current sample's entry (current) not yet written.
    float step(const WindowedRing<32>& antiAliasRing, std::uint32_t ringIndex, float current,
               const HoldSettings& settings) noexcept;
    // The same for a pass of n samples, each entry written to antiAliasRing
    // after its own sample.
    template <InstructionSet set = InstructionSet::baseline>
    void process(int n, WindowedRing<32>& antiAliasRing, const SampleClock* clocks, const float* in, float* out,
                 const HoldSettings& settings) noexcept;

private:
    template <InstructionSet set>
    void processAs(int n, WindowedRing<32>& antiAliasRing, const SampleClock* clocks, const float* in, float* out,
                   const HoldSettings& settings) noexcept;
};

MVT_DECLARE_FOR_EACH_SET(void, BandLimitedHold::process,
                         (int n, WindowedRing<32>& antiAliasRing, const SampleClock* clocks, const float* in,
                          float* out, const HoldSettings& settings))
