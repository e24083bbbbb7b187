#pragma once

#include <cstdint>

// Small power-of-two delay line addressed by the shared ring index.
template <int Size>
struct Ring
{
    static_assert(Size > 0 && (Size & (Size - 1)) == 0, "ring sizes are powers of two");
    static constexpr std::uint32_t mask = std::uint32_t(Size - 1);

    float data[Size];

    void clear() noexcept
    {
        for (auto& v : data)
            v = 0.0f;
    }

    void write(std::uint32_t ringIndex, float value) noexcept { data[ringIndex & mask] = value; }

    // The value written `samplesBack` samples before the current one
    // (0 is the current sample once it has been written).
    float read(std::uint32_t ringIndex, int samplesBack) const noexcept
    {
        return data[(ringIndex - std::uint32_t(samplesBack)) & mask];
    }
};
