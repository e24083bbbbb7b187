#pragma once

#include "../../CircularStore.h"

// Linear interpolation between two neighbouring store entries. `base` must
// already carry twice the modulus, so that a position in the past does not go
// negative before the reduction.
template <int Capacity>
float readInterpolated(const CircularStore<Capacity>& store, int base, int modulus, float fraction) noexcept
{
    const int i0 = base % modulus;
    const int i1 = (i0 + 1) % modulus;
    const float b0 = store.read(i0);
    return b0 + (store.read(i1) - b0) * fraction;
}
