#pragma once

#include <cstdint>

#include "../../Ring.h"

// The tape path's delay lines, all addressed by the shared ring index.
using TapeInputRing = Ring<8192>; // repitchOut, read by the upsampler and the dry path
using WowRing = Ring<16384>;      // wearOut, read by the wow and flutter delay

// A 32-entry ring of hysteresis output at twice the rate, for the decimator.
// Every value is written twice, so the last 32 values always lie in one
// contiguous window the filter can read without wrapping.
struct HalfBandRing
{
    static constexpr std::uint32_t size = 32;
    static constexpr std::uint32_t mask = size - 1;

    float data[2 * size];

    void clear() noexcept
    {
        for (auto& v : data)
            v = 0.0f;
    }

    void write(std::uint32_t ringIndex, float value) noexcept
    {
        data[ringIndex & mask] = value;
        data[(ringIndex & mask) + size] = value;
    }

    float read(std::uint32_t ringIndex, int samplesBack) const noexcept
    {
        return data[(ringIndex - std::uint32_t(samplesBack)) & mask];
    }

    // window(ringIndex)[31 - k] is the value k samples back, 0 <= k < 32.
    const float* window(std::uint32_t ringIndex) const noexcept { return data + (ringIndex & mask) + 1; }
};
