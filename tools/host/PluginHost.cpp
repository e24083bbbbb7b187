/*
 * Hosts a VST3 plug-in through JUCE. PluginHost scans a bundle with its VST3 format and creates an
 * instance from the first description found. pump runs the JUCE message loop so messages the
 * plug-in posts get handled. The free functions find and set parameters by name and text, render a
 * buffer through a plug-in block by block, and build a demo signal. FixedTempoPlayHead reports a
 * playing transport with an optional tempo.
 */
#include "PluginHost.h"

#include <cmath>

// Only the playing flag and, when bpm holds a value, the tempo are set; every other position field
// is left empty.
juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    PositionInfo info;
    if (bpm.hasValue())
        info.setBpm(*bpm);
    info.setIsPlaying(true);
    return info;
}

PluginHost::PluginHost()
{
    formats.addFormat(new juce::VST3PluginFormat());
}

juce::Array<juce::PluginDescription> PluginHost::describe(const juce::String& bundlePath)
{
    juce::OwnedArray<juce::PluginDescription> found;
    // A relative bundle path is taken from the current working directory.
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile(bundlePath).getFullPathName();
    for (auto* format : formats.getFormats())
        format->findAllTypesForFile(found, path);
    juce::Array<juce::PluginDescription> result;
    for (auto* description : found)
        result.add(*description);
    return result;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load(const juce::String& bundlePath, double sampleRate,
                                                            int blockSize, juce::String& error)
{
    const auto descriptions = describe(bundlePath);
    if (descriptions.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundlePath;
        return nullptr;
    }
    // On failure createPluginInstance fills error and returns null.
    auto instance = formats.createPluginInstance(descriptions.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;
    instance->enableAllBuses();
    return instance;
}

void PluginHost::pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Compares each full name, up to 1024 characters, and returns the first match or null.
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(1024) == name)
            return parameter;
    return nullptr;
}

bool setParameterFromText(juce::AudioProcessor& processor, const juce::String& name, const juce::String& text)
{
    auto* parameter = findParameter(processor, name);
    if (parameter == nullptr)
        return false;
    // The parameter turns the text into a normalised value with its own parser, and the host is
    // notified of the change.
    parameter->setValueNotifyingHost(parameter->getValueForText(text));
    return true;
}

juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                       int blockSize)
{
    // Uses at least two channels. Input channels beyond that count are dropped, and channels the
    // input lacks start silent.
    const int channels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2);
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output(channels, length);
    output.clear();
    for (int c = 0; c < juce::jmin(channels, input.getNumChannels()); ++c)
        output.copyFrom(c, 0, input, c, 0, length);

    juce::MidiBuffer midi;
    for (int offset = 0; offset < length; offset += blockSize)
    {
        const int n = juce::jmin(blockSize, length - offset);
        // Each block points into output, so the plug-in processes in place and its result stays in
        // output. With 1000 samples and a block size of 256, the blocks are 256, 256, 256 and 232
        // samples.
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), channels, offset, n);
        plugin.processBlock(block, midi);
    }
    return output;
}

juce::AudioBuffer<float> makeDemoSignal(double sampleRate, double seconds)
{
    // The length is truncated to whole samples.
    const int length = int(sampleRate * seconds);
    juce::AudioBuffer<float> buffer(2, length);
    buffer.clear();
    const double chord[] = { 220.0, 277.18, 329.63, 440.0 };
    const double beatPeriod = 0.5; // 120 BPM
    juce::Random noise(7);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // A four-note chord restarts every 2 seconds and decays, a 55 Hz thump falls on each
        // half-second beat, and a noise burst comes 0.25 seconds off the beat. The fixed seed 7
        // makes every run identical, and the right channel is the left at 0.9 gain.
        const double noteTime = std::fmod(t, 2.0);
        double sample = 0.0;
        for (int k = 0; k < 4; ++k)
            sample += 0.12 * std::sin(2.0 * juce::MathConstants<double>::pi * chord[k] * t) * std::exp(-1.5 * noteTime);
        const double beatTime = std::fmod(t, beatPeriod);
        sample += 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * beatTime) * std::exp(-18.0 * beatTime);
        sample += 0.05 * (noise.nextFloat() * 2.0f - 1.0f) * std::exp(-60.0 * std::fmod(t + 0.25, beatPeriod));
        buffer.setSample(0, i, float(sample));
        buffer.setSample(1, i, float(sample * 0.9));
    }
    return buffer;
}
