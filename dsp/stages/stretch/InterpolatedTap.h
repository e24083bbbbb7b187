#pragma once

#include "../../blocks/CircularStore.h"

// x modulo `modulus` as C++'s % gives it, without a division for the usual
// 0 <= x < 3 modulus (a past position plus twice the store length).
inline int reduceIndex(int x, int modulus) noexcept
{
    int reduced = x;
    if (reduced >= modulus)
        reduced -= modulus;
    if (reduced >= modulus)
        reduced -= modulus;
    if (reduced < 0 || reduced >= modulus)
        reduced = x % modulus;
    return reduced;
}

// Linear interpolation between two neighbouring store entries. `base` must
// already carry twice the modulus, so that a position in the past does not go
// negative before the reduction.
template <int Capacity>
float readInterpolated(const CircularStore<Capacity>& store, int base, int modulus, float fraction) noexcept
{
    const int i0 = reduceIndex(base, modulus);
    const int i1 = reduceIndex(i0 + 1, modulus);
    const float b0 = store.read(i0);
    return b0 + (store.read(i1) - b0) * fraction;
}
