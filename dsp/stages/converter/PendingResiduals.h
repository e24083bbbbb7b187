#pragma once

#include <cstdint>

#include "TapInterpolation.h"

// The step residuals waiting to be added: a tick's residual for tap m is
// added m - 1 samples after it. The cell of sample n is cell (n & 63); a
// tick's 32 residuals go into its own cell and the 31 after it, which may run
// past cell 63 into the overflow cells 64 to 94. Once cell 63 has been
// taken, those carry over into cells 0 to 30 (which are all empty by then:
// no tick after cell 31 reaches them).
struct PendingResiduals
{
    static constexpr std::uint32_t cycle = 64;

    alignas(16) float cells[cycle + TapInterpolation::taps];

    void clear() noexcept
    {
        for (auto& c : cells)
            c = 0.0f;
    }

    // Returns the sum now due at ringIndex, this tick's share included.
    float add(std::uint32_t ringIndex, const float* shape, float height) noexcept
    {
        return TapInterpolation::addScaled(cells + (ringIndex & (cycle - 1)), shape, height);
    }

    // The sum of the residuals due now, before any add at this index.
    float due(std::uint32_t ringIndex) const noexcept { return cells[ringIndex & (cycle - 1)]; }

    // Empties the cell of the residuals due now.
    void take(std::uint32_t ringIndex) noexcept
    {
        const std::uint32_t cell = ringIndex & (cycle - 1);
        cells[cell] = 0.0f;
        if (cell == cycle - 1)
            for (std::uint32_t i = 0; i < TapInterpolation::taps; ++i)
            {
                cells[i] = cells[cycle + i];
                cells[cycle + i] = 0.0f;
            }
    }
};
