#include "BandLimitedHold.h"

#include "../../CoreTables.h"
#include "Quantiser.h"
#include "../../VexClones.h"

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

MVT_VEX_CLONES float BandLimitedHold::step(const WindowedRing<32>& antiAliasRing, std::uint32_t ringIndex, float current,
                            const HoldSettings& settings) noexcept
{
    const DeviceClock::Tick tick = clock.advance(settings.deviceStep, settings.rateStep, settings.fastDevice);
    lastTick = tick;

    // The due sum stays in a register: reading it back from the cells just
    // written would wait on those stores.
    float residual = stepResiduals.due(ringIndex);
    if (tick.ticked)
    {
        const TickTapCache::Taps& taps
            = tapCache.forFraction(tick.tickFraction, CoreTables::sincKernel, CoreTables::stepIntegral);
        // Tap m pairs with the sample 32 - m back, so the kernel's centre
        // (at m = 16 + Z) lands 15 samples before the tick instant.
        const float v = TapInterpolation::dotWithLast(taps.kernel, antiAliasRing.window(ringIndex), current);

        const float previous = heldValue;
        heldValue = quantise(v, settings.quantiserSteps, settings.maxLevel);
        const float height = heldValue - previous; // D
        if (height != 0.0f)
            residual = stepResiduals.add(ringIndex, taps.stepResidual, height);
    }
    heldRing.write(ringIndex, heldValue);
    stepResiduals.take(ringIndex);

    if (settings.fastDevice)
        return quantise(antiAliasRing.read(ringIndex, delay), settings.quantiserSteps, settings.maxLevel);
    return heldRing.read(ringIndex, centredAfter) + residual;
}
