#include "BandLimitedHold.h"

#include "../../CoreTables.h"
#include "Quantiser.h"

namespace
{
// Tap m sits at (m - Z) x 64 entries into the tables, kept inside the range
// where all four interpolation entries exist.
struct TapPositions
{
    int index[BandLimitedHold::taps];
    // Cubic Lagrange weights of the entries index - 1 .. index + 2.
    float w0[BandLimitedHold::taps], w1[BandLimitedHold::taps], w2[BandLimitedHold::taps],
        w3[BandLimitedHold::taps];
};

void placeTaps(float tickFraction, TapPositions& t) noexcept
{
    for (int k = 0; k < BandLimitedHold::taps; ++k)
    {
        const float m = float(k + 1);
        const float raw = (m - tickFraction) * float(CoreTables::entriesPerSample);
        const float upper = raw < 2046.999f ? raw : 2046.999f;
        const float p = upper > 1.0f ? upper : 1.0f;
        const int i = int(p);
        const float d = p - float(i);
        t.index[k] = i;
        t.w0[k] = -d * (d - 1.0f) * (d - 2.0f) / 6.0f;
        t.w1[k] = (d + 1.0f) * (d - 1.0f) * (d - 2.0f) / 2.0f;
        t.w2[k] = -(d + 1.0f) * d * (d - 2.0f) / 2.0f;
        t.w3[k] = (d + 1.0f) * d * (d - 1.0f) / 6.0f;
    }
}

inline float readTable(const float* table, const TapPositions& t, int k) noexcept
{
    const float* e = table + t.index[k];
    return t.w0[k] * e[-1] + t.w1[k] * e[0] + t.w2[k] * e[1] + t.w3[k] * e[2];
}
} // namespace

void BandLimitedHold::clear() noexcept
{
    clock = DeviceClock {};
    heldValue = 0.0f;
    heldRing.clear();
    for (auto& row : stepResiduals)
        for (auto& r : row)
            r = 0.0f;
    lastTick = { false, 1.0f };
}

float BandLimitedHold::step(const Ring<32>& antiAliasRing, std::uint32_t ringIndex, const HoldSettings& settings) noexcept
{
    const DeviceClock::Tick tick = clock.advance(settings.deviceStep, settings.rateStep, settings.fastDevice);
    lastTick = tick;

    float* residualRow = stepResiduals[ringIndex & Ring<32>::mask];
    float firstResidual = 0.0f; // R(1)
    bool stepped = false;
    if (tick.ticked)
    {
        TapPositions t;
        placeTaps(tick.tickFraction, t);

        // Tap m pairs with the sample 32 - m back, so the kernel's centre
        // (at m = 16 + Z) lands 15 samples before the tick instant.
        float v = 0.0f;
        for (int k = 0; k < taps; ++k)
            v += readTable(CoreTables::sincKernel, t, k) * antiAliasRing.read(ringIndex, taps - 1 - k);

        const float previous = heldValue;
        heldValue = quantise(v, settings.quantiserSteps, settings.maxLevel);
        const float height = heldValue - previous; // D

        // A tick that keeps the held value leaves only zero residuals.
        if (height != 0.0f)
        {
            stepped = true;
            for (int k = 0; k < taps; ++k)
            {
                const float unitStep = k >= 16 ? 1.0f : 0.0f; // u(m): 1 for m >= 17
                residualRow[k] = (readTable(CoreTables::stepIntegral, t, k) - unitStep) * height;
            }
            firstResidual = residualRow[0];
        }
    }
    if (!stepped)
        for (int k = 0; k < taps; ++k)
            residualRow[k] = 0.0f;

    heldRing.write(ringIndex, heldValue);

    // Residuals of the last 31 samples' ticks, each at its own delay; four
    // partial sums keep the additions from forming one long chain.
    float partial[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int k = 1; k < taps; ++k)
        partial[k & 3] += stepResiduals[(ringIndex - std::uint32_t(k)) & Ring<32>::mask][k];
    const float residualSum = (partial[0] + partial[1]) + (partial[2] + partial[3]);

    if (settings.fastDevice)
        return quantise(antiAliasRing.read(ringIndex, 31), settings.quantiserSteps, settings.maxLevel);
    return heldRing.read(ringIndex, 16) + firstResidual + residualSum;
}
