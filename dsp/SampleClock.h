#pragma once

#include <climits>
#include <cstdint>

// Counters shared by every stage. Stages read them before the current sample
// is counted; the frame advances them at the end of the sample.
struct SampleClock
{
    int pastFirstSample = 0;   // 0 only while the first sample after a clear runs
    int samplesSinceClear = 0; // saturates instead of overflowing
    // Unsigned so that it wraps safely after 2^32 samples: every ring is a
    // power of two no larger than 2^32, so masking keeps the readings exact.
    std::uint32_t ringIndex = 0;

    void advance() noexcept
    {
        pastFirstSample = 1;
        if (samplesSinceClear < INT_MAX)
            ++samplesSinceClear;
        ++ringIndex;
    }
};
