// A host that sends more samples than it prepared for breaks the VST3 rules;
// the module must still run such a block, exactly as the same audio in blocks
// of the prepared size.
#include "HostFixture.h"

namespace
{
TEST_F(HostTest, BlocksLargerThanPreparedSoundLikePreparedSizeBlocks)
{
    struct Case
    {
        int prepared;
        int sent;
    };
    const auto input = makeDemoSignal(48000.0, 1.0);
    for (const auto c : { Case { 512, 600 }, Case { 512, 1024 }, Case { 512, 8192 }, Case { 4096, 8192 } })
    {
        auto reference = load(48000.0, c.prepared);
        auto oversized = load(48000.0, c.prepared);
        ASSERT_NE(reference, nullptr);
        ASSERT_NE(oversized, nullptr);
        reference->prepareToPlay(48000.0, c.prepared);
        oversized->prepareToPlay(48000.0, c.prepared);

        const auto expected = renderThrough(*reference, input, c.prepared);
        const auto output = renderThrough(*oversized, input, c.sent);
        int firstDifference = -1;
        for (int i = 0; i < input.getNumSamples() && firstDifference < 0; ++i)
            for (int channel = 0; channel < 2; ++channel)
                if (output.getSample(channel, i) != expected.getSample(channel, i))
                    firstDifference = i;
        EXPECT_EQ(firstDifference, -1) << c.sent << " samples after preparing for " << c.prepared;
        EXPECT_GT(output.getMagnitude(0, 0, output.getNumSamples()), 0.01f);
    }
}
} // namespace
