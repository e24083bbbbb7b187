// Damaged projects through the real host. JUCE's wrapper frames our block with
// its own private section (8 zero bytes, the section, its size as a
// little-endian uint64, "JUCEPrivateData"); no size or count in that frame may
// crash the host, and whatever is damaged, our own restore gets the block.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "StateHostFixture.h"

namespace
{
constexpr const char* privateMagic = "JUCEPrivateData";
constexpr juce::uint64 framingBytes = 8 + 8 + 15;

juce::MemoryBlock framed(const juce::MemoryBlock& ownBlock, const juce::MemoryBlock& section, juce::uint64 sizeField)
{
    juce::MemoryOutputStream out;
    out.write(ownBlock.getData(), ownBlock.getSize());
    out.writeInt64(0);
    out.write(section.getData(), section.getSize());
    out.writeInt64(juce::int64(sizeField));
    out.write(privateMagic, std::strlen(privateMagic));
    return out.getMemoryBlock();
}

// The private section as the wrapper writes it: a tree holding "Bypass". A
// damaged one claims more children than the one it holds.
juce::MemoryBlock bypassSection(bool bypassed, int claimedChildren = 0)
{
    juce::MemoryOutputStream out;
    out.writeString(privateMagic);
    out.writeCompressedInt(1);
    out.writeString("Bypass");
    juce::var(bypassed).writeToStream(out);
    out.writeCompressedInt(claimedChildren);
    if (claimedChildren > 0)
        juce::ValueTree("Child").writeToStream(out);
    return out.getMemoryBlock();
}

class DamagedStateHostTest : public SavedStateHostTest
{
protected:
    // A source with a few parameters away from their defaults, and our block of it.
    void SetUp() override
    {
        SavedStateHostTest::SetUp();
        auto source = loadPrepared();
        ASSERT_NE(source, nullptr);
        setParameterFromText(*source, "/Morvantine/Volume", "0.4");
        setParameterFromText(*source, "/Morvantine/Mute", "1");
        setParameterFromText(*source, "/Morvantine/Tape_Machine", "7");
        settle(*source);
        expected = savedValues(*source);
        ASSERT_NE(expected, savedValues(*loadPrepared()));
        juce::MemoryBlock hostState;
        source->getStateInformation(hostState);
        block = ownBlock(hostState);
        ASSERT_GT(block.getSize(), 0u);
    }

    juce::String restoredLine(size_t bytes) const
    {
        return "[STATE] restored v1 state (" + juce::String(juce::int64(bytes)) + " bytes): 30 params by ID";
    }

    // Exits 0 when the state was restored with Bypass on, 1 when not, 2 when
    // the limit could not be set.
    [[noreturn]] void restoreHugeChildCountInThisProcess()
    {
        auto fresh = loadPrepared();
        const auto section = bypassSection(true, 1 << 29);
        const auto hostState = hostStateWith(framed(block, section, section.getSize()));

        // A gigabyte above what the process already maps: far below what the
        // claimed children would take.
        long pages = 0;
        if (auto* statm = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
        const rlimit addressSpace { limit, limit };
        if (fresh == nullptr || pages == 0 || ::setrlimit(RLIMIT_AS, &addressSpace) != 0)
            std::_Exit(2);

        fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
        PluginHost::pump();
        const auto line = lastStateLine();
        const bool restored = line == restoredLine(block.getSize()) && savedValues(*fresh) == expected
                              && fresh->getBypassParameter()->getValue() == 1.0f;
        if (! restored)
            std::fprintf(stderr, "last state line: %s\n", line.toRawUTF8());
        folder.deleteRecursively();
        std::_Exit(restored ? 0 : 1);
    }

    std::map<juce::String, juce::String> expected;
    juce::MemoryBlock block;
};

TEST_F(DamagedStateHostTest, SectionSizesThatDoNotFitLeaveTheWholeBlockToOurRestore)
{
    const auto section = bypassSection(true);
    const juce::uint64 total = block.getSize() + section.getSize() + framingBytes;
    struct Case
    {
        const char* name;
        juce::uint64 size;
    };
    const Case cases[] = {
        { "0x7fffffff", 0x7fffffffu },
        { "0xffffffff", 0xffffffffu },
        { "0x10000000", 0x10000000u },
        { "0x80000000", 0x80000000u },
        { "0x100000020", 0x100000020u },
        { "16 MB", 0x1000000u },
        { "block size - 22", total - 22 },
        { "one past the largest that fits", total - framingBytes + 1 },
        { "the largest that fits, not on the zeros", total - framingBytes },
        { "one less than the section", section.getSize() - 1 },
        { "zero", 0 },
    };
    for (const auto& c : cases)
    {
        auto fresh = loadPrepared();
        ASSERT_NE(fresh, nullptr);
        const auto component = framed(block, section, c.size);
        const auto hostState = hostStateWith(component);
        fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
        PluginHost::pump();

        // Our reader takes the XML by its own length, so the values all come back.
        EXPECT_EQ(lastStateLine(), restoredLine(component.getSize())) << c.name;
        EXPECT_EQ(savedValues(*fresh), expected) << c.name;
        EXPECT_EQ(fresh->getBypassParameter()->getValue(), 0.0f) << c.name << ": a damaged section sets no Bypass";
    }

    auto fresh = loadPrepared();
    ASSERT_NE(fresh, nullptr);
    const auto hostState = hostStateWith(framed(block, section, section.getSize()));
    fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
    PluginHost::pump();
    EXPECT_EQ(lastStateLine(), restoredLine(block.getSize()));
    EXPECT_EQ(savedValues(*fresh), expected);
    EXPECT_EQ(fresh->getBypassParameter()->getValue(), 1.0f);
}

TEST_F(DamagedStateHostTest, BypassedStateRoundTripsByteForByte)
{
    auto source = loadPrepared();
    ASSERT_NE(source, nullptr);
    setParameterFromText(*source, "/Morvantine/Stretch", "2.5");
    source->getBypassParameter()->setValueNotifyingHost(1.0f);
    settle(*source);
    juce::MemoryBlock saved;
    source->getStateInformation(saved);
    const auto component = componentOf(saved);

    auto fresh = loadPrepared();
    ASSERT_NE(fresh, nullptr);
    fresh->setStateInformation(saved.getData(), int(saved.getSize()));
    PluginHost::pump();
    EXPECT_EQ(fresh->getBypassParameter()->getValue(), 1.0f);
    juce::MemoryBlock again;
    fresh->getStateInformation(again);
    EXPECT_EQ(componentOf(again), component);
}

// The wrapper used to build the section as a tree, reserving room for every
// child it claims: 2^29 of them is gigabytes, and a failed reservation wrote
// through a null pointer. Run with a lowered address-space limit, in a child
// process so that a crash cannot take the test runner with it.
TEST_F(DamagedStateHostTest, HugeChildCountUnderAnAddressSpaceLimit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(restoreHugeChildCountInThisProcess(), ::testing::ExitedWithCode(0), "");
}
} // namespace
