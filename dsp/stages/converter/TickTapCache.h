#pragma once

#include <cstdint>
#include <cstring>

#include "TapInterpolation.h"

// The tables read at the 32 taps of a tick depend on nothing but its tick
// fraction Z, and a device's ticks cycle through a few Z values: one for a
// device at the working rate, 160 for the S1000 at 48 kHz. Each Z read once
// is kept here (direct-mapped on Z's bits), so recurring ticks skip the
// interpolation; a slot's tag is the Z it holds.
struct TickTapCache
{
    static constexpr int slots = 1024;

    struct Taps
    {
        float kernel[TapInterpolation::taps];        // sincKernel at the taps
        float stepResidual[TapInterpolation::taps];  // stepIntegral at the taps less the unit step
    };

    float tag[slots];
    Taps taps[slots];

    void clear() noexcept
    {
        for (auto& t : tag)
            t = -1.0f; // no tick fraction is negative
    }

    template <InstructionSet set = InstructionSet::baseline>
    const Taps& forFraction(float tickFraction, const float* kernel, const float* step) noexcept
    {
        std::uint32_t bits;
        std::memcpy(&bits, &tickFraction, sizeof bits);
        const std::uint32_t slot = (bits * 2654435761u) >> 22; // top 10 bits of a Fibonacci hash
        Taps& t = taps[slot];
        if (tag[slot] != tickFraction)
        {
            TapInterpolation::read<set>(kernel, step, tickFraction, t.kernel, t.stepResidual);
            tag[slot] = tickFraction;
        }
        return t;
    }
};
