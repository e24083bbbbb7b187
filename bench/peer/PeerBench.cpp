// The whole plug-in beside two Debian peers that together do part of its
// job, Calf Tape Simulator and Calf Crusher (LV2), each loaded through
// JUCE's hosting code and timed the same way: 512-sample stereo blocks of
// the demo signal at default settings. Prints our cost as a ratio of the
// two peers' together, from the minimum and the median of the repetitions.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "BenchBlocks.h"
#include "BenchCounters.h"

namespace
{
// One block size for all three plug-ins, passed when each is created and prepared.
constexpr int block = 512;
const char* const tapeSimulatorUri = "http://calf.sourceforge.net/plugins/TapeSimulator";
const char* const crusherUri = "http://calf.sourceforge.net/plugins/Crusher";

// The identifier is a bundle path for VST3 or a URI for LV2; the first type found is used, and
// error says why when nothing comes back.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(juce::AudioPluginFormat& format, const juce::String& identifier,
                                                      double sampleRate, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, identifier);
    if (found.isEmpty())
    {
        error = "not found: " + identifier;
        return nullptr;
    }
    return format.createInstanceFromDescription(*found[0], sampleRate, block, error);
}

// The demo signal of the host tools, regenerated here: this program has its
// own copy of JUCE and cannot link the tools' host library.
juce::AudioBuffer<float> demoSignal(double sampleRate)
{
    // One second of stereo, the right channel at 0.9 of the left.
    const int length = int(sampleRate);
    juce::AudioBuffer<float> buffer(2, length);
    const double chord[] = { 220.0, 277.18, 329.63, 440.0 };
    // A fixed seed gives the same noise on every run.
    juce::Random noise(7);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // The chord restarts every 2 s and decays; a 55 Hz thump starts every 0.5 s, and the noise
        // burst peaks 0.25 s after each thump, since fmod(t + 0.25, 0.5) is 0 at t = 0.25, 0.75
        // and so on.
        const double noteTime = std::fmod(t, 2.0);
        double sample = 0.0;
        for (double f : chord)
            sample += 0.12 * std::sin(2.0 * juce::MathConstants<double>::pi * f * t) * std::exp(-1.5 * noteTime);
        const double beatTime = std::fmod(t, 0.5);
        sample += 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * beatTime) * std::exp(-18.0 * beatTime);
        sample += 0.05 * (noise.nextFloat() * 2.0f - 1.0f) * std::exp(-60.0 * std::fmod(t + 0.25, 0.5));
        buffer.setSample(0, i, float(sample));
        buffer.setSample(1, i, float(sample * 0.9));
    }
    return buffer;
}

// Selects the format as well: ours loads as VST3, the peers as LV2.
enum class Peer
{
    ours,
    tapeSimulator,
    crusher
};

void wholePlugin(benchmark::State& state, Peer which, double sampleRate)
{
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    if (which == Peer::ours)
    {
        juce::VST3PluginFormat vst3;
        plugin = loadPlugin(vst3, juce::File(MVT_BUNDLE_PATH).getFullPathName(), sampleRate, error);
    }
    else
    {
        juce::LV2PluginFormat lv2;
        plugin = loadPlugin(lv2, which == Peer::tapeSimulator ? tapeSimulatorUri : crusherUri, sampleRate, error);
    }
    if (plugin == nullptr)
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }
    // Two in and two out, set before prepareToPlay so the plug-in is prepared with that layout.
    plugin->setPlayConfigDetails(2, 2, sampleRate, block);
    plugin->prepareToPlay(sampleRate, block);
    const auto input = demoSignal(sampleRate);
    // At least two channels, more when the plug-in reports more outputs, so processBlock gets a
    // channel for each.
    juce::AudioBuffer<float> buffer(juce::jmax(2, plugin->getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    timeStereoBlocks(state, input, buffer, block, [&](juce::AudioBuffer<float>& b) {
        plugin->processBlock(b, midi);
    });
    plugin->releaseResources();
    reportPerSample(state, block, sampleRate);
}

// Keeps every repetition's time per sample by benchmark name.
class Collector : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::vector<double>> perSample;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto counter = run.counters.find("time_per_sample");
            // Only per-repetition runs count, not aggregates such as mean or median, and not runs
            // skipped with an error.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && counter != run.counters.end())
                perSample[run.run_name.function_name + "/" + run.run_name.args].push_back(counter->second.value);
        }
        // Still forwarded, so the usual console table prints.
        ConsoleReporter::ReportRuns(runs);
    }
};

// Entries are only made by push_back, so every vector reaching here has a value.
double minimum(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Even sizes average the two middle values: {4, 1, 3, 2} gives 2.5.
    return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}
} // namespace

BENCHMARK_CAPTURE(wholePlugin, ours_48k, Peer::ours, 48000.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wholePlugin, calfTapeSimulator_48k, Peer::tapeSimulator, 48000.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wholePlugin, calfCrusher_48k, Peer::crusher, 48000.0)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // JUCE's GUI runtime stays up across every plug-in load and the whole run.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // Matches by prefix, so any suffix the benchmark library adds to a name still matches.
    const auto find = [&](const char* prefix) -> const std::vector<double>* {
        for (const auto& [name, values] : collector.perSample)
            if (name.rfind(std::string("wholePlugin/") + prefix, 0) == 0)
                return &values;
        return nullptr;
    };
    const auto* ours = find("ours");
    const auto* tape = find("calfTapeSimulator");
    const auto* crusher = find("calfCrusher");
    // A plug-in that failed to load or a filter that left one out ends with a note and status 0.
    if (ours == nullptr || tape == nullptr || crusher == nullptr)
    {
        std::printf("peer ratio: not measured (a plug-in did not load or was filtered out)\n");
        return 0;
    }
    // The counter is seconds per sample, hence 1e9 for ns: 40 ns against 15 + 5 ns prints 2.00x.
    std::printf("ours / (Calf Tape Simulator + Calf Crusher): %.2fx by minimum (%.1f / (%.1f + %.1f) ns per sample), "
                "%.2fx by median\n",
                minimum(*ours) / (minimum(*tape) + minimum(*crusher)), minimum(*ours) * 1e9, minimum(*tape) * 1e9,
                minimum(*crusher) * 1e9, median(*ours) / (median(*tape) + median(*crusher)));
    return 0;
}
