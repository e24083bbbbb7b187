#pragma once

#include <cmath>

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

// floor(x), as a float and as truncateToIndex of it. Below 2^23 in magnitude
// the truncation gives both exactly; zero (whose floor keeps its sign), NaN
// and larger values take the long way to the same results.
struct FlooredIndex
{
    float whole;
    int index;
};

inline FlooredIndex floorToIndex(float x) noexcept
{
    if (std::fabs(x) < 8388608.0f && x != 0.0f)
    {
        const int truncated = int(x);
        const float back = float(truncated);
        return back > x ? FlooredIndex { back - 1.0f, truncated - 1 } : FlooredIndex { back, truncated };
    }
    const float whole = std::floor(x);
    return { whole, truncateToIndex(whole) };
}
