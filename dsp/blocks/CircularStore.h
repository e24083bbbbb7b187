#pragma once

// Large circular store whose used length (its modulus) depends on the sample
// rate. Every access clamps its index into the array, so an index computed
// from a bad value can never reach outside the object.
//
// The array has no initialiser, and only the used length is zeroed: the
// pages beyond it are never touched, so an instance at 48 kHz stays resident
// at a quarter of its size at 192 kHz.
template <int Capacity>
struct CircularStore
{
    float data[Capacity];

    // Also zeroes the last cell, the one a clamped index past the end reads.
    void zero(int usedLength) noexcept
    {
        const int used = clampIndex(usedLength - 1) + 1;
        for (int i = 0; i < used; ++i)
            data[i] = 0.0f;
        data[Capacity - 1] = 0.0f;
    }

    static int clampIndex(int index) noexcept
    {
        return index < 0 ? 0 : (index > Capacity - 1 ? Capacity - 1 : index);
    }

    float read(int index) const noexcept { return data[clampIndex(index)]; }
    void write(int index, float value) noexcept { data[clampIndex(index)] = value; }

    // For an index already reduced into 0 .. modulus - 1, modulus <= Capacity.
    float readReduced(int index) const noexcept { return data[index]; }
    void writeReduced(int index, float value) noexcept { data[index] = value; }
};
