// mvt-host: a small command-line VST3 host for any bundle.
//
//   mvt-host info BUNDLE [--rate HZ]
//   mvt-host render BUNDLE --out OUT.wav [--in IN.wav] [--rate HZ] [--block N]
//            [--bpm BPM] [--seconds S] [--set PATH=VALUE]... [--load-state FILE] [--save-state FILE]
#include <cstdio>
#include <iostream>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../host/ModuleFactory.h"
#include "../host/PluginHost.h"
#include "../host/Vst3Query.h"

namespace
{
struct Options
{
    juce::String command, bundle, inFile, outFile, loadState, saveState;
    double rate = 48000.0;
    int block = 512;
    double seconds = 4.0;
    juce::Optional<double> bpm;
    juce::StringArray sets;
};

int usage()
{
    std::cerr << "usage: mvt-host info BUNDLE [--rate HZ]\n"
                 "       mvt-host render BUNDLE --out OUT.wav [--in IN.wav] [--rate HZ] [--block N] [--bpm BPM]\n"
                 "                [--seconds S] [--set PATH=VALUE]... [--load-state FILE] [--save-state FILE]\n";
    return 2;
}

bool parse(int argc, char** argv, Options& o)
{
    if (argc < 3)
        return false;
    o.command = argv[1];
    o.bundle = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]).getFullPathName();
    for (int i = 3; i < argc; ++i)
    {
        const juce::String arg = argv[i];
        if (i + 1 >= argc)
            return false;
        const juce::String value = argv[++i];
        if (arg == "--rate") o.rate = value.getDoubleValue();
        else if (arg == "--block") o.block = value.getIntValue();
        else if (arg == "--bpm") o.bpm = value.getDoubleValue();
        else if (arg == "--seconds") o.seconds = value.getDoubleValue();
        else if (arg == "--in") o.inFile = value;
        else if (arg == "--out") o.outFile = value;
        else if (arg == "--set") o.sets.add(value);
        else if (arg == "--load-state") o.loadState = value;
        else if (arg == "--save-state") o.saveState = value;
        else return false;
    }
    return (o.command == "info" || o.command == "render") && o.rate > 0.0 && o.block > 0;
}

juce::File resolve(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

void printFactory(const juce::String& bundle)
{
    FactoryInfo info;
    std::string error;
    if (! readFactoryInfo(bundle.toStdString(), info, error))
    {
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
    {
        std::cerr << "error: " << error << "\n";
        return 1;
    }
    const auto& d = plugin->getPluginDescription();
    std::cout << "plugin: name=\"" << d.name << "\" maker=\"" << d.manufacturerName << "\" category=\"" << d.category
              << "\" version=\"" << d.version << "\" inputs=" << d.numInputChannels
              << " outputs=" << d.numOutputChannels << "\n";
    for (auto* p : plugin->getParameters())
        std::cout << "param: name=\"" << p->getName(1024) << "\" default=\"" << p->getText(p->getDefaultValue(), 64)
                  << "\" automatable=" << (p->isAutomatable() ? "yes" : "no") << "\n";
    if (const auto latency = queryVst3LatencySamples(*plugin))
        std::cout << "latency before preparation: " << *latency << "\n";
    plugin->prepareToPlay(o.rate, o.block);
    PluginHost::pump();
    std::cout << "latency at " << o.rate << " Hz: " << plugin->getLatencySamples() << "\n";
    plugin->releaseResources();
    return 0;
}

bool readWav(const juce::File& file, juce::AudioBuffer<float>& buffer, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->lengthInSamples > (juce::int64) 1 << 30)
        return false;
    buffer.setSize(2, int(reader->lengthInSamples));
    reader->read(&buffer, 0, int(reader->lengthInSamples), 0, true, true);
    rate = reader->sampleRate;
    return true;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

int render(PluginHost& host, const Options& o)
{
    if (o.outFile.isEmpty())
        return usage();
    juce::AudioBuffer<float> input;
    double rate = o.rate;
    if (o.inFile.isNotEmpty())
    {
        if (! readWav(resolve(o.inFile), input, rate))
        {
            std::cerr << "error: cannot read " << o.inFile << "\n";
            return 1;
        }
    }
    else
    {
        input = makeDemoSignal(rate, o.seconds);
    }

    juce::String error;
    auto plugin = host.load(o.bundle, rate, o.block, error);
    if (plugin == nullptr)
    {
        std::cerr << "error: " << error << "\n";
        return 1;
    }
    if (o.loadState.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! resolve(o.loadState).loadFileAsData(state))
        {
            std::cerr << "error: cannot read state " << o.loadState << "\n";
            return 1;
        }
        plugin->setStateInformation(state.getData(), int(state.getSize()));
    }
    for (const auto& assignment : o.sets)
    {
        const auto path = assignment.upToFirstOccurrenceOf("=", false, false);
        const auto value = assignment.fromFirstOccurrenceOf("=", false, false);
        if (! setParameterFromText(*plugin, path, value))
        {
            std::cerr << "error: no parameter " << path << "\n";
            return 1;
        }
    }

    FixedTempoPlayHead playHead;
    playHead.bpm = o.bpm;
    plugin->setPlayHead(&playHead);
    plugin->prepareToPlay(rate, o.block);
    auto output = renderThrough(*plugin, input, o.block);
    plugin->releaseResources();

    if (o.saveState.isNotEmpty())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation(state);
        if (! resolve(o.saveState).replaceWithData(state.getData(), state.getSize()))
        {
            std::cerr << "error: cannot write state " << o.saveState << "\n";
            return 1;
        }
    }
    juce::AudioBuffer<float> stereo(2, output.getNumSamples());
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom(c, 0, output, c, 0, output.getNumSamples());
    if (! writeWav(resolve(o.outFile), stereo, rate))
    {
        std::cerr << "error: cannot write " << o.outFile << "\n";
        return 1;
    }
    std::cout << "rendered " << stereo.getNumSamples() << " samples at " << rate << " Hz, peak "
              << stereo.getMagnitude(0, stereo.getNumSamples()) << ", latency " << plugin->getLatencySamples()
              << " samples -> " << resolve(o.outFile).getFullPathName() << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (! parse(argc, argv, options))
        return usage();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginHost host;
    return options.command == "info" ? info(host, options) : render(host, options);
}
