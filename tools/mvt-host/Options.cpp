/*
 * Turns mvt-host's argv into an Options value, checking each value as it is read and returning the
 * first problem as a one-line message, or nothing on success. Every number goes through
 * parseNumber, which takes only a whole, finite string in C notation; readRanged adds an inclusive
 * range check against ToolLimits, and readAssignment splits a --set value at its first '=' into a
 * path and a number appended to Options::sets. After the command and bundle, options are read as
 * name-value pairs, so each option takes exactly one value; a repeated option overwrites its
 * earlier value, while each --set adds an entry.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace
{
std::string quoted(const juce::String& text)
{
    return "\"" + text.toStdString() + "\"";
}

std::string rangeText(double low, double high)
{
    return juce::String(low).toStdString() + ".." + juce::String(high).toStdString();
}

// Bounds are inclusive and into is left untouched on error: --rate 8000 is taken, 7999 gives
// "outside 8000..768000".
std::optional<std::string> readRanged(const juce::String& name, const juce::String& text, double low, double high,
                                      double& into)
{
    const auto number = parseNumber(text);
    if (! number.has_value())
        return name.toStdString() + " " + quoted(text) + ": not a number";
    if (*number < low || *number > high)
        return name.toStdString() + " " + quoted(text) + ": outside " + rangeText(low, high);
    into = *number;
    return std::nullopt;
}

std::optional<std::string> readAssignment(const juce::String& text, Options& o)
{
    if (! text.containsChar('='))
        return "--set " + quoted(text) + ": expected PATH=VALUE";
    // Split at the first '=', so "a=b=1" gives path "a" and value "b=1", which then fails as a
    // number.
    const auto path = text.upToFirstOccurrenceOf("=", false, false);
    const auto valueText = text.fromFirstOccurrenceOf("=", false, false);
    const auto value = parseNumber(valueText);
    // The path is checked before the value, so "=x" reports the missing path.
    if (path.isEmpty())
        return "--set " + quoted(text) + ": no parameter path before \"=\"";
    if (! value.has_value())
        return "--set " + quoted(text) + ": value " + quoted(valueText) + " is not a number";
    o.sets.add({ path, *value });
    return std::nullopt;
}
} // namespace

std::optional<double> parseNumber(const juce::String& text)
{
    // C notation whatever the user's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Surrounding spaces are trimmed, so " 1 " is taken; an empty or all-space text gives nothing.
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return std::nullopt;
    char* end = nullptr;
    // errno is cleared because strtod_l sets ERANGE only on overflow or underflow: "1e999" is
    // refused, "3x" fails the end check, and "inf" or "nan", which strtod accepts, fail isfinite.
    errno = 0;
    const double value = strtod_l(utf8.c_str(), &end, cLocale);
    if (end != utf8.c_str() + utf8.size() || errno == ERANGE || ! std::isfinite(value))
        return std::nullopt;
    return value;
}

const char* usageText()
{
    return "usage: mvt-host info BUNDLE [--rate HZ]\n"
           "       mvt-host render BUNDLE --out OUT.wav [--in IN.wav] [--rate HZ] [--block N] [--bpm BPM]\n"
           "                [--seconds S] [--set PATH=VALUE]... [--load-state FILE] [--save-state FILE]\n"
           "  --rate HZ      8000..768000 (default 48000; a WAV input brings its own rate)\n"
           "  --block N      whole number 1..65536 (default 512)\n"
           "  --seconds S    length of the demo signal used without --in, more than 0, at most 60 (default 4)\n"
           "  --bpm BPM      host tempo 1..1000 (default: no tempo)\n"
           "  --set P=V      a parameter's plain value; values outside its range are clamped, with a note\n"
           "  --in IN.wav    at most 134217728 frames, rate 8000..768000\n";
}

std::optional<std::string> parseOptions(int argc, const char* const* argv, Options& o)
{
    if (argc < 2)
        return "missing command (info or render)";
    o.command = juce::String::fromUTF8(argv[1]);
    if (o.command != "info" && o.command != "render")
        return "unknown command " + quoted(o.command) + " (info or render)";
    if (argc < 3)
        return o.command.toStdString() + ": missing BUNDLE";
    // The bundle is made absolute against the working directory while parsing.
    o.bundle = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[2])).getFullPathName();

    for (int i = 3; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8(argv[i]);
        // Names match only exactly, so "--rate=48000" is an unknown option.
        static const juce::StringArray known { "--rate", "--block", "--bpm", "--seconds", "--in",
                                               "--out", "--set", "--load-state", "--save-state" };
        if (! known.contains(arg))
            return "unknown option " + quoted(arg);
        // The next argument is taken as the value even if it looks like an option: "--in --out"
        // reads "--out" as the input file.
        if (i + 1 >= argc)
            return arg.toStdString() + ": missing value";
        const auto value = juce::String::fromUTF8(argv[++i]);

        std::optional<std::string> error;
        if (arg == "--rate")
            error = readRanged(arg, value, ToolLimits::minRate, ToolLimits::maxRate, o.rate);
        else if (arg == "--block")
        {
            double block = 0.0;
            error = readRanged(arg, value, ToolLimits::minBlock, ToolLimits::maxBlock, block);
            // The range is checked first, so the int conversion below only sees values from 1 to
            // 65536; "2.5" passes the range but not this check.
            if (! error.has_value() && block != std::floor(block))
                error = "--block " + quoted(value) + ": not a whole number";
            o.block = int(block);
        }
        else if (arg == "--bpm")
        {
            double bpm = 0.0;
            error = readRanged(arg, value, ToolLimits::minBpm, ToolLimits::maxBpm, bpm);
            o.bpm = bpm;
        }
        else if (arg == "--seconds")
        {
            // readRanged allows 0, which the test below refuses, so the accepted range is above 0
            // up to 60, with one message for both failures.
            error = readRanged(arg, value, 0.0, ToolLimits::maxSeconds, o.seconds);
            if (error.has_value() || o.seconds <= 0.0)
                error = "--seconds " + quoted(value) + ": not a number more than 0 and at most "
                        + juce::String(ToolLimits::maxSeconds).toStdString();
        }
        else if (arg == "--set")
            error = readAssignment(value, o);
        else if (value.isEmpty())
            error = arg.toStdString() + ": empty file name";
        else if (arg == "--in")
            o.inFile = value;
        else if (arg == "--out")
            o.outFile = value;
        else if (arg == "--load-state")
            o.loadState = value;
        else
            o.saveState = value;
        if (error.has_value())
            return error;
    }
    // Only render needs --out; info accepts the other options but uses just the rate and block.
    if (o.command == "render" && o.outFile.isEmpty())
        return "render: missing --out OUT.wav";
    return std::nullopt;
}
