#pragma once

#include <optional>
#include <string>

#include <juce_core/juce_core.h>

// The command line of mvt-host, checked before anything is loaded: every
// value is a number inside its range, so a typing slip is reported instead
// of turning into a default, an abort or a gigabyte allocation.
namespace ToolLimits
{
constexpr double minRate = 8000.0, maxRate = 768000.0;
constexpr int minBlock = 1, maxBlock = 65536;
constexpr double maxSeconds = 60.0;
// Keeps every buffer of a render below 1 GB (an input file's header may claim anything).
constexpr long long maxInputFrames = 1LL << 27;
constexpr double minBpm = 1.0, maxBpm = 1000.0;
// JUCE's WAV and AIFF readers move through a file in steps of 5,760 bytes,
// whole frames only: a larger frame never moves, and the read never ends.
constexpr int maxFrameBytes = 480 * 3 * 4;
} // namespace ToolLimits

struct Options
{
    juce::String command, bundle, inFile, outFile, loadState, saveState;
    double rate = 48000.0;
    int block = 512;
    double seconds = 4.0;
    std::optional<double> bpm;
    struct Assignment
    {
        juce::String path;
        double value;
    };
    juce::Array<Assignment> sets;
};

// Fills options from argv; on failure returns a one-line message that
// names the offending argument.
std::optional<std::string> parseOptions(int argc, const char* const* argv, Options& options);

// A finite number written in full in C notation ("0.5", "-3", "1e3"); nothing otherwise.
std::optional<double> parseNumber(const juce::String& text);

const char* usageText();
