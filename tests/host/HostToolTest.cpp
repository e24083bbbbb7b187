// The command-line host run as a user would run it: bad input gets one line
// naming the argument and a failing exit status, never a signal.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// The outcome of one child run: exited decides how status is read, and err holds everything the
// child wrote to stderr.
struct ToolRun
{
    bool exited = false;
    int status = -1; // exit code, or the signal when !exited
    std::string err;
};

// fileSizeLimit: the child's RLIMIT_FSIZE in bytes, or none when negative.
ToolRun runTool(const std::vector<std::string>& args, const juce::File& folder, long fileSizeLimit = -1)
{
    // argv[0] is the tool's path, followed by the caller's arguments. The char pointers point into
    // `all`, which lives until execv has run.
    std::vector<std::string> all { MVT_HOST_TOOL };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // If no pipe can be made, a default ToolRun comes back with exited false and status -1, which
    // the callers' ASSERT_TRUE(run.exited) reports.
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    // In the child, stderr goes into the pipe and stdout to /dev/null, so only error output is
    // captured. The working directory and TMPDIR both become the test folder, so relative paths
    // such as out.wav and any temporary files land there.
    if (pid == 0)
    {
        ::dup2(pipeFds[1], 2);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::close(pipeFds[0]);
        ::chdir(folder.getFullPathName().toRawUTF8());
        ::setenv("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        if (fileSizeLimit >= 0)
        {
            // Soft and hard limits are set alike. A write past the limit raises SIGXFSZ, which
            // ends the process unless the tool handles or ignores it, while the tests demand a
            // normal exit.
            const rlimit limit { rlim_t(fileSizeLimit), rlim_t(fileSizeLimit) };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // A tool that never ends fails the test instead of hanging it.
        ::alarm(120);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The read loop ends at end of file, which comes only when every write end is closed. The
    // parent closes its own copy first, or the read would never return.
    ToolRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    // A normal exit gives the exit code. A kill, including the alarm's SIGALRM, gives the signal
    // number instead.
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return run;
}

// Writes the low `bytes` bytes of value, least significant first, as WAV header fields require.
// For example, 0x12345678 with bytes 2 writes 0x78 and then 0x56.
void writeLittleEndian(juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte(char((value >> (8 * i)) & 0xff));
}

// A silent PCM WAV of `dataBytes` bytes with any channel count and sample size.
void writeWideWav(const juce::File& file, juce::uint32 channels, juce::uint32 bits, juce::uint32 dataBytes)
{
    juce::MemoryOutputStream out;
    // The size of one frame in bytes. For example, 2000 channels of 24 bits make 6000 bytes, which
    // feeds both the byte rate and the block align below.
    const juce::uint32 frameBytes = channels * bits / 8;
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: the 4-byte WAVE tag, 24 bytes of fmt chunk
    // and the 8-byte data header make 36, plus the data.
    writeLittleEndian(out, 36u + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    writeLittleEndian(out, 16, 4);
    writeLittleEndian(out, 1, 2);
    writeLittleEndian(out, channels, 2);
    writeLittleEndian(out, 48000, 4);
    writeLittleEndian(out, 48000 * frameBytes, 4);
    writeLittleEndian(out, frameBytes, 2);
    writeLittleEndian(out, bits, 2);
    out.write("data", 4);
    writeLittleEndian(out, dataBytes, 4);
    // All data bytes are zero, so the file is silent whatever the sample size.
    out.writeRepeatedByte(0, dataBytes);
    file.replaceWithData(out.getData(), out.getDataSize());
}


// A 16-bit stereo WAV holding `frames` frames whose header claims `claimedFrames`.
void writeWav(const juce::File& file, juce::uint32 frames, juce::uint32 claimedFrames)
{
    juce::MemoryOutputStream out;
    // The data size comes from claimedFrames at 4 bytes per 16-bit stereo frame, so it can claim
    // more than is written. A billion frames give 4,000,000,000 bytes, which still fits in 32
    // bits, as does 36 more.
    const juce::uint32 dataBytes = claimedFrames * 4u;
    out.write("RIFF", 4);
    writeLittleEndian(out, 36u + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    writeLittleEndian(out, 16, 4);
    writeLittleEndian(out, 1, 2);     // PCM
    writeLittleEndian(out, 2, 2);     // channels
    writeLittleEndian(out, 48000, 4); // rate
    writeLittleEndian(out, 48000 * 4, 4);
    writeLittleEndian(out, 4, 2);
    writeLittleEndian(out, 16, 2);
    out.write("data", 4);
    writeLittleEndian(out, dataBytes, 4);
    // Writes frames * 2 interleaved samples of a sine with amplitude 1000. Masking to 16 bits
    // keeps a negative value's two's-complement low bytes.
    for (juce::uint32 i = 0; i < frames * 2; ++i)
        writeLittleEndian(out, juce::uint32(int(1000.0 * std::sin(i * 0.01)) & 0xffff), 2);
    file.replaceWithData(out.getData(), out.getDataSize());
}

class HostTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createDirectory();
        // 4800 real frames, a tenth of a second at 48 kHz, behind a header claiming a billion.
        writeWav(folder.getChildFile("liar.wav"), 4800, 1000000000u);
        folder.getChildFile("not-a-state.bin").replaceWithText("this is no saved state\n");
        // Frames wider than JUCE's reader moves at a time (5,760 bytes), in 12 KB files.
        writeWideWav(folder.getChildFile("wide24.wav"), 2000, 24, 12000);
        // 1441 channels of 4 bytes make 5764-byte frames, the smallest 32-bit count wider than
        // 5,760. The 11528 bytes hold two frames, just as 12000 bytes hold two 6000-byte frames
        // above.
        writeWideWav(folder.getChildFile("wide32.wav"), 1441, 32, 11528);
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Every run renders 0.1 s into out.wav in the test folder, with the case's arguments appended
    // after these.
    ToolRun render(std::vector<std::string> extra)
    {
        std::vector<std::string> args { "render", MVT_BUNDLE_PATH, "--out", "out.wav", "--seconds", "0.1" };
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args, folder);
    }

    // createTempFile only picks an unused path, and SetUp turns it into a directory.
    juce::File folder = juce::File::createTempFile("mvt-host-tool");
};
} // namespace

TEST_F(HostTool, BadInputIsRefusedWithOneLineNamingTheArgument)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* named;
    };
    // Each case pairs the arguments with the text its single error line must contain. Several
    // carry a newline or CR, so an argument echoed verbatim would split the message. The last case
    // gives --rate no value at all.
    const Case cases[] = {
        { { "--block", "2147483647" }, "--block" },
        { { "--block", "0" }, "--block" },
        { { "--block", "64.5" }, "--block" },
        { { "--seconds", "-1" }, "--seconds" },
        { { "--seconds", "1e9" }, "--seconds" },
        { { "--seconds", "0" }, "--seconds" },
        { { "--rate", "1e9" }, "--rate" },
        { { "--rate", "abc" }, "--rate" },
        { { "--bpm", "nan" }, "--bpm" },
        { { "--bpm", "inf" }, "--bpm" },
        { { "--set", "/Morvantine/Volume=abc" }, "--set" },
        { { "--set", "/Morvantine/Volume=" }, "--set" },
        { { "--set", "/Morvantine/Volume" }, "--set" },
        { { "--set", "/Morvantine/No_Such=1" }, "/Morvantine/No_Such" },
        { { "--load-state", "not-a-state.bin" }, "--load-state" },
        { { "--load-state", "missing.bin" }, "--load-state" },
        { { "--in", "not-a-state.bin" }, "--in" },
        { { "--in", "wide24.wav" }, "--in" },
        { { "--in", "wide32.wav" }, "--in" },
        { { "--in", "two\nlines.wav" }, "--in" },
        { { "--set", "/Morvantine/No\r\nSuch=1" }, "/Morvantine/No" },
        { { "--frobnicate\n", "1" }, "--frobnicate" },
        { { "--frobnicate", "1" }, "--frobnicate" },
        { { "--rate" }, "--rate" },
    };
    for (const auto& c : cases)
    {
        const auto run = render(c.args);
        const auto what = ::testing::PrintToString(c.args);
        ASSERT_TRUE(run.exited) << what << " died of signal " << run.status;
        EXPECT_NE(run.status, 0) << what;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << what << ": " << run.err;
        // With the trailing newline trimmed, the error text must be exactly one line.
        EXPECT_EQ(juce::StringArray::fromLines(juce::String(run.err).trimEnd()).size(), 1) << what << ": " << run.err;
        // All cases share one folder, so a refused run must leave no out.wav, or later cases would
        // also fail.
        EXPECT_FALSE(folder.getChildFile("out.wav").exists()) << what;
    }
}

TEST_F(HostTool, WavHeaderClaimingMoreThanTheFileHoldsReadsWhatIsThere)
{
    const auto run = render({ "--in", "liar.wav" });
    ASSERT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.err;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(folder.getChildFile("out.wav")));
    ASSERT_NE(reader, nullptr);
    // The cap is the file's size, header included: at most a header's worth of silence more.
    EXPECT_GE(reader->lengthInSamples, 4800);
    // liar.wav is 44 header bytes plus 19,200 data bytes, so this bound is 19,244 / 4 = 4811
    // frames.
    EXPECT_LE(reader->lengthInSamples, folder.getChildFile("liar.wav").getSize() / 4);
}

TEST_F(HostTool, ValueOutsideItsRangeIsClampedAndSaysSo)
{
    const auto run = render({ "--set", "/Morvantine/Volume=7", "--save-state", "state.bin" });
    ASSERT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.err;
    // The status is 0, yet stderr must still name the parameter and say it was clamped.
    EXPECT_NE(run.err.find("/Morvantine/Volume"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("clamped"), std::string::npos) << run.err;

    // The state it saved loads back without a word.
    const auto reload = render({ "--load-state", "state.bin" });
    EXPECT_TRUE(reload.exited && reload.status == 0) << reload.err;
    // The reload must not only succeed but write nothing at all to stderr.
    EXPECT_EQ(reload.err, "");
}

// A device given as an output is written as a device: never unlinked and
// replaced by a regular file, and a write it refuses is a failure.
TEST_F(HostTool, DeviceOutputsAreWrittenAsDevicesAndTheirFailuresReported)
{
    // Builds the full path of a name inside the test folder.
    const auto node = [&](const char* name) { return folder.getChildFile(name).getFullPathName().toStdString(); };
    // The kernel's null and full devices as nodes of this test's own; where
    // nodes cannot be made, a FIFO drained by a thread stands in for null.
    const bool devices = ::mknod(node("null-device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0
                         && ::mknod(node("full-device").c_str(), S_IFCHR | 0600, ::makedev(1, 7)) == 0;
    // Without device nodes, a FIFO takes the null device's name. With neither, the test cannot run
    // and fails.
    if (! devices && ::mkfifo(node("null-device").c_str(), 0600) != 0)
        FAIL() << "neither a device node nor a FIFO: " << std::strerror(errno);
    // lstat does not follow a symlink, so the path itself must still be the node made here: a
    // character device or the FIFO.
    const auto isNode = [&](const char* name)
    {
        struct stat status;
        return ::lstat(node(name).c_str(), &status) == 0 && (devices ? S_ISCHR(status.st_mode) : S_ISFIFO(status.st_mode));
    };

    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* named; // in the one error line, when failing
    };
    // The expected exit status for each case, and for the failing ones the text the single error
    // line must contain.
    const Case cases[] = {
        { { "--out", "null-device", "--seconds", "0.01" }, 0, nullptr },
        { { "--out", "out.wav", "--save-state", "null-device" }, 0, nullptr },
        { { "--out", "full-device", "--seconds", "0.01" }, 1, "--out full-device: cannot write" },
        { { "--out", "out.wav", "--save-state", "full-device" }, 1, "--save-state full-device: cannot write" },
    };
    for (const auto& c : cases)
    {
        const auto what = ::testing::PrintToString(c.args);
        // Without nodes there is no full device, so the two failing cases are skipped and
        // announced.
        if (! devices && c.status != 0)
        {
            std::cout << "no device nodes here: skipped " << what << "\n";
            continue;
        }
        // Opening a FIFO for writing waits for a reader, and writes stall once it fills. A thread
        // therefore reads it until end of file and is joined after the tool has exited.
        std::thread drain;
        if (! devices)
            drain = std::thread([&] {
                const int fd = ::open(node("null-device").c_str(), O_RDONLY);
                char buffer[4096];
                while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {}
                ::close(fd);
            });
        std::vector<std::string> args { "render", MVT_BUNDLE_PATH };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = runTool(args, folder);
        if (drain.joinable())
            drain.join();
        ASSERT_TRUE(run.exited) << what << " died of signal " << run.status;
        EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
        if (c.named != nullptr)
        {
            EXPECT_NE(run.err.find(c.named), std::string::npos) << what << ": " << run.err;
            EXPECT_EQ(juce::StringArray::fromLines(juce::String(run.err).trimEnd()).size(), 1) << what << ": " << run.err;
        }
        // After every case both names must still be their nodes, not regular files put in their
        // place.
        EXPECT_TRUE(isNode("null-device")) << what;
        EXPECT_TRUE(! devices || isNode("full-device")) << what;
    }
}

// A file-size limit cuts a write short: one line, a failing status, and no
// half-written file where the output should be.
TEST_F(HostTool, WriteCutShortByAFileSizeLimitFails)
{
    // Two outputs: a WAV larger than the limit, and a saved state while the audio goes to
    // /dev/null.
    for (const auto& output : { std::vector<std::string> { "--out", "big.wav" },
                                std::vector<std::string> { "--out", "/dev/null", "--save-state", "big.bin" } })
    {
        std::vector<std::string> args { "render", MVT_BUNDLE_PATH, "--seconds", "0.01" };
        args.insert(args.end(), output.begin(), output.end());
        const auto run = runTool(args, folder, 1024);
        const auto what = ::testing::PrintToString(output);
        ASSERT_TRUE(run.exited) << what << " died of signal " << run.status;
        EXPECT_EQ(run.status, 1) << what << ": " << run.err;
        // The error must name the option and the path together, such as "--out big.wav" or
        // "--save-state big.bin".
        EXPECT_NE(run.err.find(output[output.size() - 2] + " " + output.back()), std::string::npos) << run.err;
        EXPECT_EQ(juce::StringArray::fromLines(juce::String(run.err).trimEnd()).size(), 1) << what << ": " << run.err;
        // Neither the output itself nor any file starting with .big may remain, so no partly
        // written file survives the failure.
        EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "big.*").size(), 0) << what;
        EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".big*").size(), 0) << what;
    }
}
