/*
 * Checks the host log that each MVTAudioProcessor writes when it is constructed. The tests cover
 * where its folder is found under TMPDIR, what each processor appends, and how a long file is cut
 * back to its tail. They also cover which links or unsafe folders make the processor run with no
 * log, leaving hostLog null. Every test points TMPDIR at a fresh directory through
 * ScopedTemporaryFolder, so no two tests share a log file. The last test runs processors in child
 * processes under a file-size limit, so a process killed by the limit can be told apart from one
 * that skips lines.
 */
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LogFolder.h"
#include "PluginProcessor.h"

namespace
{
// This is the last line each processor writes. At 48 kHz the latency is 51 + round(48000 / 32) =
// 51 + 1500 = 1551 samples.
const char* const loadLine = "[LOAD] Morvantine 2.7.9: 30 APVTS params, latency 51 + round(SR/32) (1551 at 48 kHz)";

// Points the temporary folder at a fresh directory for one test.
struct ScopedTemporaryFolder
{
    // createTempFile picks an unused name without making it; the constructor then makes it a
    // directory.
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
    // The file holds a welcome block, a start stamp and, last, the load line. The load line is the
    // same fixed text even though this processor was prepared at 96 kHz.
    const auto text = temp.hostLog().loadFileAsString();
    EXPECT_TRUE(text.contains("Morvantine host log"));
    EXPECT_TRUE(text.contains("Log started: "));
    EXPECT_TRUE(text.trimEnd().endsWith(loadLine)) << text;

    struct stat info {};
    ASSERT_EQ(::stat(getLogFolder().getFullPathName().toRawUTF8(), &info), 0);
    // No group or other permission bits may be set on the log folder.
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
    // Each of the two processors adds its own welcome and load line to the same file instead of
    // starting it afresh.
    EXPECT_EQ(welcomes, 2);
    EXPECT_EQ(loads, 2);
}

TEST(HostLog, LongLogIsTrimmedToItsTailAtALineBreak)
{
    ScopedTemporaryFolder temp;
    temp.hostLog().getParentDirectory().createDirectory();
    ::chmod(temp.hostLog().getParentDirectory().getFullPathName().toRawUTF8(), 0700);
    juce::String big;
    // Each line is about 56 bytes, so 6000 lines come to roughly 336,000 bytes, above the 300 KB
    // the assertion asks for.
    for (int i = 0; i < 6000; ++i)
        big << "old line " << juce::String(i).paddedLeft('0', 6) << " .......................................\n";
    ASSERT_GT(big.length(), 300 * 1024);
    temp.hostLog().replaceWithText(big, false, false, "\n");
    {
        MVTAudioProcessor p;
    }
    const auto text = temp.hostLog().loadFileAsString();
    // After the trim, the file must be under about 129 KB even with the new block added, keep the
    // newest old line and drop the oldest.
    EXPECT_LT(text.length(), 128 * 1024 + 1024);
    // The cut lands at a line break, so what is left starts with a whole old line or with the
    // break itself.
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
    // A symbolic link in place of host.log, pointing at another file.
    ASSERT_EQ(::symlink(victim.getFullPathName().toRawUTF8(), temp.hostLog().getFullPathName().toRawUTF8()), 0);
    {
        MVTAudioProcessor p;
        // With the link there, the processor opens no log, and the file behind the link keeps its
        // text.
        EXPECT_EQ(p.hostLog, nullptr);
    }
    EXPECT_EQ(victim.loadFileAsString(), "precious\n");

    logFolder.deleteRecursively();
    const auto elsewhere = temp.folder.getChildFile("elsewhere");
    elsewhere.createDirectory();
    // Now the log folder itself is a link to another directory; again no log is opened and nothing
    // is written into that directory.
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), logFolder.getFullPathName().toRawUTF8()), 0);
    {
        MVTAudioProcessor p;
        EXPECT_EQ(p.hostLog, nullptr);
        p.prepareToPlay(48000.0, 64); // works the same without a log
    }
    EXPECT_FALSE(elsewhere.getChildFile("host.log").exists());
}

TEST(HostLog, MissingTemporaryFolderIsCreatedPrivateToTheUser)
{
    ScopedTemporaryFolder temp;
    const auto notYet = temp.folder.getChildFile("not/yet/there");
    ::setenv("TMPDIR", notYet.getFullPathName().toRawUTF8(), 1);
    {
        MVTAudioProcessor p;
    }
    const auto log = notYet.getChildFile("Thessalind_Morvantine/host.log");
    EXPECT_TRUE(log.loadFileAsString().trimEnd().endsWith(loadLine));
    // Walks up from the log folder to the test's own directory. lstat does not follow links, so
    // each level must be a real directory with mode exactly 0700.
    for (auto folder = log.getParentDirectory(); folder != temp.folder; folder = folder.getParentDirectory())
    {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.getFullPathName().toRawUTF8(), &info), 0) << folder.getFullPathName();
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder.getFullPathName();
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.getFullPathName();
    }
}

TEST(HostLog, MissingFoldersAreNeverMadeWhereOthersCouldSwapThem)
{
    ScopedTemporaryFolder temp;
    // Writable by everyone and not sticky: anyone could rename our folder away.
    const auto open = temp.folder.getChildFile("open");
    open.createDirectory();
    ::chmod(open.getFullPathName().toRawUTF8(), 0777);
    ::setenv("TMPDIR", open.getChildFile("sub").getFullPathName().toRawUTF8(), 1);
    {
        MVTAudioProcessor p;
        EXPECT_EQ(p.hostLog, nullptr);
    }
    EXPECT_FALSE(open.getChildFile("sub").exists());

    // The same folder with the sticky bit, as /tmp is, is fine.
    ::chmod(open.getFullPathName().toRawUTF8(), 01777);
    {
        MVTAudioProcessor p;
        // With 01777 the sticky bit limits renames to each entry's owner, so the same missing path
        // is made and the log is opened.
        EXPECT_NE(p.hostLog, nullptr);
    }
    EXPECT_TRUE(open.getChildFile("sub/Thessalind_Morvantine/host.log").existsAsFile());
}

namespace
{
// Runs body in a child process with the file-size limit set to limitBytes;
// returns the raw wait status.
template <typename Body>
int statusOfChildWithFileSizeLimit(rlim_t limitBytes, Body body)
{
    // The child runs the body and leaves through _exit, which skips destructors and exit handlers.
    // This way the child never tears down the test framework state it inherited from the parent.
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Soft and hard limits are both set, so the body cannot raise the limit. A write past it
        // raises SIGXFSZ, whose default action ends the process.
        const struct rlimit limit { limitBytes, limitBytes };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        body();
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return status;
}
} // namespace

TEST(HostLog, FileSizeLimitSkipsLinesInsteadOfKillingTheHost)
{
    struct Case
    {
        int existingBytes;
        rlim_t limit;
        bool opens; // room for the trimmed file and the welcome block
    };
    // At 49 KB, 50,176 bytes leave only 1,024 bytes under the 51,200-byte limit. At 40 KB, the
    // 20,000-character line would pass the limit, so it must be skipped while the short line after
    // it is still written.
    const Case cases[] = {
        { 150 * 1024, 50 * 1024, false }, // the trim alone would pass the limit
        { 200 * 1024, 100 * 1024, false },
        { 40 * 1024, 50 * 1024, true },   // opens; the long line below is left out
        { 49 * 1024, 50 * 1024, true },
    };
    for (const auto& c : cases)
    {
        ScopedTemporaryFolder temp;
        const auto logFolder = temp.hostLog().getParentDirectory();
        logFolder.createDirectory();
        ::chmod(logFolder.getFullPathName().toRawUTF8(), 0700);
        juce::String old;
        while (old.length() < c.existingBytes)
            old << "old line .............................................................\n";
        // The filler is cut from the front to exactly existingBytes characters, so the old file
        // may start partway through a line.
        old = old.substring(old.length() - c.existingBytes);
        temp.hostLog().replaceWithText(old, false, false, "\n");

        const int status = statusOfChildWithFileSizeLimit(c.limit,
                                                          [&]
                                                          {
                                                              MVTAudioProcessor p;
                                                              if ((p.hostLog != nullptr) != c.opens)
                                                                  ::_exit(3);
                                                              p.logToHost("[STATE] " + juce::String::repeatedString("x", 20000));
                                                              p.logToHost("[STATE] short line");
                                                          });
        const auto what = juce::String(c.existingBytes) + " bytes under a limit of " + juce::String(int(c.limit));
        // A child ended by a signal, as SIGXFSZ would end it, fails here before any content is
        // checked.
        ASSERT_TRUE(WIFEXITED(status)) << what << ": signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << what;

        const auto text = temp.hostLog().loadFileAsString();
        if (! c.opens)
        {
            // When no log opens, the old file must be left byte for byte as it was, with no trim.
            EXPECT_EQ(text, old) << what;
            continue;
        }
        EXPECT_LE(temp.hostLog().getSize(), juce::int64(c.limit)) << what;
        // The old text stays whole at the front, so nothing was trimmed and new lines only went on
        // the end.
        EXPECT_TRUE(text.startsWith(old)) << what;
        EXPECT_TRUE(text.contains(loadLine)) << what;
        EXPECT_TRUE(text.trimEnd().endsWith("[STATE] short line")) << what;
        EXPECT_FALSE(text.contains("xxxxxxxxxx")) << what;
    }
}
