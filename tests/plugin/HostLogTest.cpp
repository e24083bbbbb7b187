#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LogFolder.h"
#include "PluginProcessor.h"

namespace
{
const char* const loadLine = "[LOAD] Morvantine 2.7.9: 30 APVTS params, latency 51 + round(SR/32) (1551 at 48 kHz)";

// Points the temporary folder at a fresh directory for one test.
struct ScopedTemporaryFolder
{
    juce::File folder = juce::File::createTempFile("mvt-log");
    juce::String previous = juce::String::fromUTF8(std::getenv("TMPDIR"));

    ScopedTemporaryFolder()
    {
        folder.createDirectory();
        ::setenv("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedTemporaryFolder()
    {
        ::setenv("TMPDIR", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    juce::File hostLog() const { return folder.getChildFile("Thessalind_Morvantine/host.log"); }
};
} // namespace

TEST(HostLog, FirstProcessorCreatesTheFolderAndWritesItsLoadLine)
{
    ScopedTemporaryFolder temp;
    EXPECT_EQ(getLogFolder(), temp.folder.getChildFile("Thessalind_Morvantine"));
    {
        MVTAudioProcessor p;
        p.prepareToPlay(96000.0, 512);
    }
    const auto text = temp.hostLog().loadFileAsString();
    EXPECT_TRUE(text.contains("Morvantine host log"));
    EXPECT_TRUE(text.contains("Log started: "));
    EXPECT_TRUE(text.trimEnd().endsWith(loadLine)) << text;

    struct stat info {};
    ASSERT_EQ(::stat(getLogFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u); // private to this user
}

TEST(HostLog, EveryProcessorAppendsItsOwnBlock)
{
    ScopedTemporaryFolder temp;
    {
        MVTAudioProcessor a;
        MVTAudioProcessor b;
    }
    const auto lines = juce::StringArray::fromLines(temp.hostLog().loadFileAsString());
    int welcomes = 0, loads = 0;
    for (const auto& line : lines)
    {
        welcomes += line == "Morvantine host log" ? 1 : 0;
        loads += line == loadLine ? 1 : 0;
    }
    EXPECT_EQ(welcomes, 2);
    EXPECT_EQ(loads, 2);
}

TEST(HostLog, LongLogIsTrimmedToItsTailAtALineBreak)
{
    ScopedTemporaryFolder temp;
    temp.hostLog().getParentDirectory().createDirectory();
    ::chmod(temp.hostLog().getParentDirectory().getFullPathName().toRawUTF8(), 0700);
    juce::String big;
    for (int i = 0; i < 6000; ++i)
        big << "old line " << juce::String(i).paddedLeft('0', 6) << " .......................................\n";
    ASSERT_GT(big.length(), 300 * 1024);
    temp.hostLog().replaceWithText(big, false, false, "\n");
    {
        MVTAudioProcessor p;
    }
    const auto text = temp.hostLog().loadFileAsString();
    EXPECT_LT(text.length(), 128 * 1024 + 1024);
    EXPECT_TRUE(text.startsWith("old line ") || text.startsWith("\n")) << text.substring(0, 40);
    EXPECT_TRUE(text.contains("old line 005999"));
    EXPECT_FALSE(text.contains("old line 000001 "));
}

TEST(HostLog, PlantedLinksAreNeverFollowed)
{
    ScopedTemporaryFolder temp;
    const auto victim = temp.folder.getChildFile("victim.txt");
    victim.replaceWithText("precious\n", false, false, "\n");
    const auto logFolder = temp.hostLog().getParentDirectory();

    // A link in place of the log file, then in place of the log folder.
    logFolder.createDirectory();
    ::chmod(logFolder.getFullPathName().toRawUTF8(), 0700);
    ASSERT_EQ(::symlink(victim.getFullPathName().toRawUTF8(), temp.hostLog().getFullPathName().toRawUTF8()), 0);
    {
        MVTAudioProcessor p;
        EXPECT_EQ(p.hostLog, nullptr);
    }
    EXPECT_EQ(victim.loadFileAsString(), "precious\n");

    logFolder.deleteRecursively();
    const auto elsewhere = temp.folder.getChildFile("elsewhere");
    elsewhere.createDirectory();
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), logFolder.getFullPathName().toRawUTF8()), 0);
    {
        MVTAudioProcessor p;
        EXPECT_EQ(p.hostLog, nullptr);
        p.prepareToPlay(48000.0, 64); // works the same without a log
    }
    EXPECT_FALSE(elsewhere.getChildFile("host.log").exists());
}
