#pragma once

#include <cstdint>

// A power-of-two ring addressed by the shared ring index, like Ring, that
// also keeps a second copy of itself right after the first, so the newest
// Size entries always lie in one piece, oldest first.
template <int Size>
struct WindowedRing
{
    static_assert(Size > 0 && (Size & (Size - 1)) == 0, "ring sizes are powers of two");
    static constexpr std::uint32_t mask = std::uint32_t(Size - 1);

    alignas(16) float data[2 * Size];

    void clear() noexcept
    {
        for (auto& v : data)
            v = 0.0f;
    }

    void write(std::uint32_t ringIndex, float value) noexcept
    {
        data[ringIndex & mask] = value;
        data[(ringIndex & mask) + Size] = value;
    }

    // The value written `samplesBack` samples before the current one.
    float read(std::uint32_t ringIndex, int samplesBack) const noexcept
    {
        return data[(ringIndex - std::uint32_t(samplesBack)) & mask];
    }

    // The last Size entries, from Size - 1 samples back to the current one.
    const float* window(std::uint32_t ringIndex) const noexcept { return data + (ringIndex & mask) + 1; }
};
