// The command-line host run as a user would run it: bad input gets one line
// naming the argument and a failing exit status, never a signal.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct ToolRun
{
    bool exited = false;
    int status = -1; // exit code, or the signal when !exited
    std::string err;
};

ToolRun runTool(const std::vector<std::string>& args, const juce::File& folder)
{
    std::vector<std::string> all { MVT_HOST_TOOL };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(pipeFds[1], 2);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::close(pipeFds[0]);
        ::chdir(folder.getFullPathName().toRawUTF8());
        ::setenv("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ToolRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return run;
}

void writeLittleEndian(juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte(char((value >> (8 * i)) & 0xff));
}

// A 16-bit stereo WAV holding `frames` frames whose header claims `claimedFrames`.
void writeWav(const juce::File& file, juce::uint32 frames, juce::uint32 claimedFrames)
{
    juce::MemoryOutputStream out;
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
        writeWav(folder.getChildFile("liar.wav"), 4800, 1000000000u);
        folder.getChildFile("not-a-state.bin").replaceWithText("this is no saved state\n");
    }
    void TearDown() override { folder.deleteRecursively(); }

    ToolRun render(std::vector<std::string> extra)
    {
        std::vector<std::string> args { "render", MVT_BUNDLE_PATH, "--out", "out.wav", "--seconds", "0.1" };
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args, folder);
    }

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
        EXPECT_EQ(juce::StringArray::fromLines(juce::String(run.err).trimEnd()).size(), 1) << what << ": " << run.err;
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
    EXPECT_LE(reader->lengthInSamples, folder.getChildFile("liar.wav").getSize() / 4);
}

TEST_F(HostTool, ValueOutsideItsRangeIsClampedAndSaysSo)
{
    const auto run = render({ "--set", "/Morvantine/Volume=7", "--save-state", "state.bin" });
    ASSERT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("/Morvantine/Volume"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("clamped"), std::string::npos) << run.err;

    // The state it saved loads back without a word.
    const auto reload = render({ "--load-state", "state.bin" });
    EXPECT_TRUE(reload.exited && reload.status == 0) << reload.err;
    EXPECT_EQ(reload.err, "");
}
