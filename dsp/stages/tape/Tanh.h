#pragma once

#include <cmath>

// tanh of a float, evaluated in double precision and rounded once: correctly
// rounded over the float range in practice, where the float library function
// is off by up to 2 units in the last place; and it is the costliest call of
// the tape path, which makes five of them per sample, so it also matters
// that this form is about 40 % faster than the library's (through expm1f).
inline float tapeTanh(float x) noexcept
{
    const double d = x;
    const double magnitude = std::fabs(d);
    if (magnitude < 1e-5)
        return float(d * (1.0 - d * d * (1.0 / 3.0))); // the next term is below float resolution
    if (magnitude > 10.0)
        return x > 0.0f ? 1.0f : -1.0f; // within 5e-9 of 1: rounds to 1
    const double e = std::exp(2.0 * d);
    return float((e - 1.0) / (e + 1.0));
}
