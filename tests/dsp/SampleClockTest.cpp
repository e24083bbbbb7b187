/*
 * Checks two SampleClock edge cases: reads from a ring stay exact when the unsigned ring index
 * wraps past 2^32, and the count of samples since a clear stops at INT_MAX instead of overflowing.
 */
#include <climits>

#include <gtest/gtest.h>

#include "SampleClock.h"
#include "blocks/Ring.h"

TEST(SampleClock, RingReadsStayExactAcrossTheIndexWrap)
{
    Ring<32> ring;
    ring.clear();
    SampleClock clock;
    // Starts two below 2^32, so the five writes straddle the wrap.
    clock.ringIndex = 0xFFFFFFFEu;
    for (int i = 0; i < 5; ++i)
    {
        ring.write(clock.ringIndex, float(i));
        clock.advance();
    }
    // The last write happened at index 2 after wrapping past 2^32.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(ring.read(clock.ringIndex - 1, k), float(4 - k));
}

TEST(SampleClock, SamplesSinceClearSaturates)
{
    SampleClock clock;
    clock.samplesSinceClear = INT_MAX - 1;
    clock.advance();
    // This second advance would pass INT_MAX, so the count must hold there.
    clock.advance();
    EXPECT_EQ(clock.samplesSinceClear, INT_MAX);
    EXPECT_EQ(clock.pastFirstSample, 1);
}
