#pragma once

// Float to int toward zero without undefined behaviour: a NaN gives 0 and a
// value beyond +-2^30 saturates there, which leaves headroom for adding a
// store position and twice a store length without overflowing an int.
constexpr int indexLimit = 1 << 30;

inline int truncateToIndex(float x) noexcept
{
    constexpr float limit = float(indexLimit);
    if (x != x)
        return 0;
    if (x >= limit)
        return indexLimit;
    if (x <= -limit)
        return -indexLimit;
    return int(x);
}
