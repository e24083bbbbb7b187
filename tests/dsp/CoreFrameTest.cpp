#include <gtest/gtest.h>

#include "dsp/CoreFixture.h"

TEST(CoreFrame, Placeholder)
{
    auto core = makeCore(48000);
    EXPECT_EQ(core->getSampleRate(), 48000);
}
