#include "BandLimitedHold.h"

#include <type_traits>

#include "../../CoreTables.h"
#include "Quantiser.h"

void BandLimitedHold::clear() noexcept
{
    clock = DeviceClock {};
    heldValue = 0.0f;
    heldRing.clear();
    stepResiduals.clear();
    tapCache.clear();
    lastTick = { false, 1.0f };
}

float BandLimitedHold::step(const WindowedRing<32>& antiAliasRing, std::uint32_t ringIndex,
                            const HoldSettings& settings) noexcept
{
    return step(antiAliasRing, ringIndex, antiAliasRing.read(ringIndex, 0), settings);
}

namespace
{
// The last tick's phase and what it led to. A device's ticks begin at a few
// phases (a device at the working rate at only one), so a tick at the same
// phase as the one before skips computing Z and finding its taps.
struct LastTickPhase
{
    int phase = -1; // no phase is negative
    float tickFraction = 0.0f;
    const TickTapCache::Taps* taps = nullptr;
};

// One sample of the hold; clock and heldValue are passed in so that a pass
// keeps them in registers.
template <InstructionSet set, bool fastDevice>
inline MVT_ALWAYS_INLINE float advance(BandLimitedHold& h, DeviceClock& clock, float& heldValue, LastTickPhase& last,
                                       bool& ticked, const WindowedRing<32>& antiAliasRing, std::uint32_t ringIndex,
                                       const TapInterpolation::Tail& tail, const HoldSettings& settings,
                                       const Quantiser& quantise) noexcept
{
    const int previousPhase = clock.devicePhase;
    ticked = clock.step(settings.deviceStep, settings.rateStep, fastDevice);

    // The due sum stays in a register: reading it back from the cells just
    // written would wait on those stores.
    float residual = h.stepResiduals.due(ringIndex);
    if (ticked)
    {
        if (previousPhase != last.phase)
        {
            last.phase = previousPhase;
            last.tickFraction = DeviceClock::tickFraction(previousPhase, settings.deviceStep, settings.rateStep);
            last.taps = &h.tapCache.forFraction<set>(last.tickFraction, CoreTables::sincKernel,
                                                     CoreTables::stepIntegral);
        }
        const TickTapCache::Taps& taps = *last.taps;
        // Tap m pairs with the sample 32 - m back, so the kernel's centre
        // (at m = 16 + Z) lands 15 samples before the tick instant.
        const float v = TapInterpolation::dotWithTail(taps.kernel, antiAliasRing.window(ringIndex), tail);

        const float previous = heldValue;
        heldValue = quantise(v);
        const float height = heldValue - previous; // D
        if (height != 0.0f)
            residual = h.stepResiduals.add(ringIndex, taps.stepResidual, height);
    }
    h.heldRing.write(ringIndex, heldValue);
    h.stepResiduals.take(ringIndex);

    if (fastDevice)
        return quantise(antiAliasRing.read(ringIndex, BandLimitedHold::delay));
    return h.heldRing.read(ringIndex, BandLimitedHold::centredAfter) + residual;
}
} // namespace

float BandLimitedHold::step(const WindowedRing<32>& antiAliasRing, std::uint32_t ringIndex, float current,
                            const HoldSettings& settings) noexcept
{
    const Quantiser quantise(settings.quantiserSteps, settings.maxLevel);
    LastTickPhase last;
    bool ticked = false;
    const float* window = antiAliasRing.window(ringIndex);
    const auto tail = TapInterpolation::Tail::of(window[28], window[29], window[30], current);
    constexpr auto set = InstructionSet::baseline;
    const float out = settings.fastDevice ? advance<set, true>(*this, clock, heldValue, last, ticked, antiAliasRing,
                                                               ringIndex, tail, settings, quantise)
                                          : advance<set, false>(*this, clock, heldValue, last, ticked, antiAliasRing,
                                                                ringIndex, tail, settings, quantise);
    lastTick = { ticked, ticked ? last.tickFraction : 0.0f };
    return out;
}

template <InstructionSet set>
MVT_ALWAYS_INLINE inline void BandLimitedHold::processAs(int n, WindowedRing<32>& antiAliasRing,
                                                         const SampleClock* clocks, const float* in, float* out,
                                                         const HoldSettings& settings) noexcept
{
    if (n <= 0)
        return;
    // Copies that the stores below cannot alias, so they stay in registers.
    const HoldSettings s = settings;
    const Quantiser quantise(s.quantiserSteps, s.maxLevel);
    DeviceClock c = clock;
    float held = heldValue;
    LastTickPhase last;
    bool ticked = lastTick.ticked;
    // b[28] to b[30] of the first sample's window; b[31] comes with each sample.
    const std::uint32_t first = clocks[0].ringIndex;
    auto tail = TapInterpolation::Tail::of(0.0f, antiAliasRing.read(first, 3), antiAliasRing.read(first, 2),
                                           antiAliasRing.read(first, 1));
    const auto run = [&](auto fastDevice) MVT_ALWAYS_INLINE {
        for (int i = 0; i < n; ++i)
        {
            const std::uint32_t ringIndex = clocks[i].ringIndex;
            tail.push(in[i]);
            out[i] = advance<set, decltype(fastDevice)::value>(*this, c, held, last, ticked, antiAliasRing, ringIndex,
                                                               tail, s, quantise);
            antiAliasRing.write(ringIndex, in[i]);
        }
    };
    if (s.fastDevice)
        run(std::true_type {});
    else
        run(std::false_type {});
    clock = c;
    heldValue = held;
    lastTick = { ticked, ticked ? last.tickFraction : 0.0f };
}

MVT_DEFINE_FOR_EACH_SET(void, BandLimitedHold::process, processAs,
                        (int n, WindowedRing<32>& antiAliasRing, const SampleClock* clocks, const float* in, float* out,
                         const HoldSettings& settings),
                        (n, antiAliasRing, clocks, in, out, settings))
