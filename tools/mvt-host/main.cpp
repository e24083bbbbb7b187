// mvt-host: a small command-line VST3 host for any bundle.
//
// The options and their ranges: Options.cpp (mvt-host --help).
#include <csignal>
#include <cstdio>
#include <iostream>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../host/ModuleFactory.h"
#include "../host/PluginHost.h"
#include "../host/Vst3Query.h"
#include "../../plugin/VisibleText.h"
#include "Options.h"
#include "OutputFile.h"

namespace
{
// Every failure is one line on stderr that names what was wrong; the
// arguments it echoes cannot break it in two.
int fail(const std::string& message, int code = 1)
{
    // Default exit code 1 is for run failures; main passes 2 for command-line errors.
    std::cerr << "mvt-host: " << VisibleText::escaped(message) << "\n";
    return code;
}

std::string visible(const juce::String& text)
{
    return VisibleText::escaped(text.toStdString());
}

juce::File resolve(const juce::String& path)
{
    // Relative paths are taken from the working directory; absolute ones stay as they are.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

void printFactory(const juce::String& bundle)
{
    FactoryInfo info;
    std::string error;
    if (! readFactoryInfo(bundle.toStdString(), info, error))
    {
        // An unreadable factory is reported on stdout and info goes on to load the bundle through
        // JUCE.
        std::cout << "factory: unreadable (" << error << ")\n";
        return;
    }
    std::cout << "factory: vendor=\"" << info.vendor << "\" url=\"" << info.url << "\" email=\"" << info.email
              << "\" flags=" << info.flags << "\n";
    for (const auto& c : info.classes)
        std::cout << "class: id=" << classIdHex(c.classId) << " category=\"" << c.category << "\" name=\"" << c.name
                  << "\" subcategories=\"" << c.subCategories << "\" vendor=\"" << c.vendor << "\" version=\""
                  << c.version << "\" sdk=\"" << c.sdkVersion << "\"\n";
}

int info(PluginHost& host, const Options& o)
{
    printFactory(o.bundle);
    juce::String error;
    auto plugin = host.load(o.bundle, o.rate, o.block, error);
    if (plugin == nullptr)
        return fail(error.toStdString());
    const auto& d = plugin->getPluginDescription();
    std::cout << "plugin: name=\"" << d.name << "\" maker=\"" << d.manufacturerName << "\" category=\"" << d.category
              << "\" version=\"" << d.version << "\" inputs=" << d.numInputChannels
              << " outputs=" << d.numOutputChannels << "\n";
    for (auto* p : plugin->getParameters())
        std::cout << "param: name=\"" << p->getName(1024) << "\" default=\"" << p->getText(p->getDefaultValue(), 64)
                  << "\" automatable=" << (p->isAutomatable() ? "yes" : "no") << "\n";
    // Printed before prepareToPlay and again after it, so the two figures can be compared.
    if (const auto latency = queryVst3LatencySamples(*plugin))
        std::cout << "latency before preparation: " << *latency << "\n";
    plugin->prepareToPlay(o.rate, o.block);
    // Lets an asynchronous latency change arrive before getLatencySamples is read.
    PluginHost::pump();
    std::cout << "latency at " << o.rate << " Hz: " << plugin->getLatencySamples() << "\n";
    plugin->releaseResources();
    return 0;
}

// Reads at most what the file can hold: a header may claim any length.
std::optional<std::string> readWav(const juce::File& file, juce::AudioBuffer<float>& buffer, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return std::string("not a readable WAV file");
    // For example, 2 channels of 24 bits give 6 bytes; sample sizes under 8 bits give 0 and are
    // refused.
    const long long bytesPerFrame = (long long) reader->numChannels * (reader->bitsPerSample / 8);
    if (bytesPerFrame <= 0)
        return std::string("no channels or no sample size");
    if (bytesPerFrame > ToolLimits::maxFrameBytes)
        return "frames of " + std::to_string(bytesPerFrame) + " bytes (" + std::to_string(reader->numChannels)
               + " channels of " + std::to_string(reader->bitsPerSample) + " bits), more than the "
               + std::to_string(ToolLimits::maxFrameBytes) + " this reader takes";
    // Written as a negated range test so that a NaN rate is refused too.
    if (! (reader->sampleRate >= ToolLimits::minRate && reader->sampleRate <= ToolLimits::maxRate))
        return "sample rate " + juce::String(reader->sampleRate).toStdString() + " Hz outside "
               + juce::String(ToolLimits::minRate).toStdString() + ".." + juce::String(ToolLimits::maxRate).toStdString();
    // A header may claim any length, so the count is capped by file size over frame size: a
    // 1,000,000-byte file of 4-byte frames gives at most 250,000 frames.
    const long long frames = juce::jmin((long long) reader->lengthInSamples, file.getSize() / bytesPerFrame);
    if (frames > ToolLimits::maxInputFrames)
        return "more than " + std::to_string(ToolLimits::maxInputFrames) + " frames";
    // Always two channels, so only the first two of the file's channels are read; jmax keeps a
    // negative length at 0.
    buffer.setSize(2, int(juce::jmax(0LL, frames)));
    // Cleared so that samples the reader does not fill stay silent.
    buffer.clear();
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    rate = reader->sampleRate;
    return std::nullopt;
}

// What this host's getStateInformation writes: the plug-in's component
// state inside a "VST3PluginState" document. Anything else would be
// ignored by the plug-in without a word.
bool isHostState(const juce::MemoryBlock& data)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data.getData(), int(data.getSize()));
    if (xml == nullptr || ! xml->hasTagName("VST3PluginState"))
        return false;
    const auto* component = xml->getChildByName("IComponent");
    juce::MemoryBlock decoded;
    // The IComponent child must decode from base64 to at least one byte.
    return component != nullptr && decoded.fromBase64Encoding(component->getAllSubText()) && decoded.getSize() > 0;
}

// Sets a parameter from its plain value; says when the plug-in's range
// clamps it (the ends are read back through the parameter's own text).
std::optional<std::string> applyAssignment(juce::AudioProcessor& plugin, const Options::Assignment& assignment)
{
    auto* parameter = findParameter(plugin, assignment.path);
    if (parameter == nullptr)
        return "--set " + assignment.path.toStdString() + ": no such parameter";
    // A switch shows "Off" and "On": its plain values are 0 and 1.
    const auto low = parseNumber(parameter->getText(0.0f, 64)).value_or(0.0);
    const auto high = parseNumber(parameter->getText(1.0f, 64)).value_or(1.0);
    const auto valueText = juce::String(assignment.value);
    // The plain value goes through the parameter's own text conversion, so the plug-in maps it to
    // its normalised value and clamps it.
    parameter->setValueNotifyingHost(parameter->getValueForText(valueText));
    // Out of range is a note on stderr, not a failure: a cutoff of 30000 on a 20..20000 range is
    // applied as the maximum and reported with the text read back.
    if (assignment.value < low || assignment.value > high)
        std::cerr << "mvt-host: --set " << visible(assignment.path) << "=" << valueText << ": clamped to "
                  << parameter->getText(parameter->getValue(), 64) << " (range " << low << ".." << high << ")\n";
    return std::nullopt;
}

// The whole file is made in memory first: its header is then right from the
// start, for outputs that cannot seek back to it (a pipe, a device).
std::optional<std::string> writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    juce::MemoryBlock bytes;
    {
        // The stream is held by a unique_ptr until a writer exists; it is released to the writer
        // once one is made and is deleted here when none is.
        auto stream = std::make_unique<juce::MemoryOutputStream>(bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 32, {}, 0));
        if (writer == nullptr)
            return std::string("cannot make a WAV file at this rate");
        stream.release();
        // The writer is destroyed at the end of this block, finishing the file, before the bytes
        // are written out.
        if (! writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
            return std::string("cannot make the WAV file");
    }
    return writeOutputFile(file, bytes.getData(), bytes.getSize());
}

int render(PluginHost& host, const Options& o)
{
    juce::AudioBuffer<float> input;
    // Starts at --rate; a WAV input replaces it with the file's own rate.
    double rate = o.rate;
    if (o.inFile.isNotEmpty())
    {
        if (const auto error = readWav(resolve(o.inFile), input, rate))
            return fail("--in " + o.inFile.toStdString() + ": " + *error);
    }
    else
    {
        input = makeDemoSignal(rate, o.seconds);
    }

    juce::MemoryBlock state;
    if (o.loadState.isNotEmpty())
    {
        // The size is checked before reading, so a huge file is refused without loading it.
        constexpr juce::int64 maxStateBytes = 64 << 20;
        const auto file = resolve(o.loadState);
        if (file.getSize() > maxStateBytes || ! file.loadFileAsData(state))
            return fail("--load-state " + o.loadState.toStdString() + ": cannot read (missing or larger than 64 MB)");
        // Checked before the plug-in is loaded, so a wrong file stops the run early with nothing
        // applied.
        if (! isHostState(state))
            return fail("--load-state " + o.loadState.toStdString()
                        + ": not a state saved by mvt-host --save-state; nothing applied");
    }

    juce::String error;
    auto plugin = host.load(o.bundle, rate, o.block, error);
    if (plugin == nullptr)
        return fail(error.toStdString());
    // The saved state goes in first, so each --set overrides what it restored.
    if (o.loadState.isNotEmpty())
        plugin->setStateInformation(state.getData(), int(state.getSize()));
    for (const auto& assignment : o.sets)
        if (const auto message = applyAssignment(*plugin, assignment))
            return fail(*message);

    // With no --bpm the play head keeps bpm empty and so reports no tempo.
    FixedTempoPlayHead playHead;
    if (o.bpm.has_value())
        playHead.bpm = *o.bpm;
    plugin->setPlayHead(&playHead);
    plugin->prepareToPlay(rate, o.block);
    // The output has the plug-in's own channel count and the input's length.
    auto output = renderThrough(*plugin, input, o.block);
    plugin->releaseResources();

    // Saved after the render, so the state holds the loaded state, the --set values and anything
    // processing changed.
    if (o.saveState.isNotEmpty())
    {
        state.reset();
        plugin->getStateInformation(state);
        if (const auto error = writeOutputFile(resolve(o.saveState), state.getData(), state.getSize()))
            return fail("--save-state " + o.saveState.toStdString() + ": " + *error);
    }
    // The WAV is always stereo: channels 0 and 1 of the plug-in's output.
    juce::AudioBuffer<float> stereo(2, output.getNumSamples());
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom(c, 0, output, c, 0, output.getNumSamples());
    if (const auto error = writeWav(resolve(o.outFile), stereo, rate))
        return fail("--out " + o.outFile.toStdString() + ": " + *error);
    // The peak is the largest magnitude over both channels.
    std::cout << "rendered " << stereo.getNumSamples() << " samples at " << rate << " Hz, peak "
              << stereo.getMagnitude(0, stereo.getNumSamples()) << ", latency " << plugin->getLatencySamples()
              << " samples -> " << visible(resolve(o.outFile).getFullPathName()) << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // With no arguments, usage goes to stderr with code 2; --help sends it to stdout with code 0.
    if (argc < 2)
    {
        std::cerr << usageText();
        return 2;
    }
    if (juce::String(argv[1]) == "--help" || juce::String(argv[1]) == "-h")
    {
        std::cout << usageText();
        return 0;
    }
    Options options;
    // The command line is checked before JUCE is initialised, so a bad argument is reported
    // without loading anything.
    if (const auto error = parseOptions(argc, argv, options))
        return fail(*error + " (mvt-host --help for usage)", 2);

    // A write past a file-size limit, or into a pipe nobody reads, fails with
    // an error that is reported, instead of a signal ending the tool silently.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    // Must exist before PluginHost is created and stay alive while plug-ins are hosted.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginHost host;
    const int status = options.command == "info" ? info(host, options) : render(host, options);
    // With SIGPIPE ignored, a closed stdout shows up here as a failed flush and a nonzero exit.
    if (! std::cout.flush())
        return fail("cannot write the standard output");
    return status;
}
