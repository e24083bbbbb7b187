#pragma once

#include "../../InstructionSet.h"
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
//
// The usual base, 0 .. 3 modulus - 1, reduces with two subtractions to an
// index inside the store (modulus <= Capacity), whose neighbour wraps at
// most once: neither needs the store's clamp.
template <int Capacity>
MVT_ALWAYS_INLINE inline float readInterpolated(const CircularStore<Capacity>& store, int base, int modulus, float fraction) noexcept
{
    int reduced = base;
    if (reduced >= modulus)
        reduced -= modulus;
    if (reduced >= modulus)
        reduced -= modulus;
    if (reduced >= 0 && reduced < modulus)
    {
        const int next = reduced + 1 < modulus ? reduced + 1 : 0;
        const float b0 = store.readReduced(reduced);
        return b0 + (store.readReduced(next) - b0) * fraction;
    }
    const int i0 = reduceIndex(base, modulus);
    const int i1 = reduceIndex(i0 + 1, modulus);
    const float b0 = store.read(i0);
    return b0 + (store.read(i1) - b0) * fraction;
}
