#pragma once

// Large circular store whose used length (its modulus) depends on the sample
// rate. Every access clamps its index into the array, so an index computed
// from a bad value can never reach outside the object.
template <int Capacity>
struct CircularStore
{
    float data[Capacity];

    void zero() noexcept
    {
        for (auto& v : data)
            v = 0.0f;
    }

    static int clampIndex(int index) noexcept
    {
        return index < 0 ? 0 : (index > Capacity - 1 ? Capacity - 1 : index);
    }

    float read(int index) const noexcept { return data[clampIndex(index)]; }
    void write(int index, float value) noexcept { data[clampIndex(index)] = value; }
};
