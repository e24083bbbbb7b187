#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

// A play head that reports a fixed tempo (or none), like a host's transport.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override;
};

// Loads VST3 bundles through JUCE's VST3 hosting code, the way a DAW does.
// Create one on the message thread, after juce::ScopedJuceInitialiser_GUI.
class PluginHost
{
public:
    PluginHost();

    // bundlePath may be relative; it is made absolute. Returns null and
    // fills error when the bundle has no usable plug-in.
    std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& bundlePath, double sampleRate, int blockSize,
                                                    juce::String& error);

    juce::Array<juce::PluginDescription> describe(const juce::String& bundlePath);

    // Lets asynchronous notifications (latency changes, parameter updates) arrive.
    static void pump(int milliseconds = 50);

    juce::AudioPluginFormatManager formats;
};

// Finds a hosted parameter by its name (which for this plug-in is its path).
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& name);

// Sets a parameter from a plain value in its own range, through the
// plug-in's own text conversion; returns false for an unknown name.
bool setParameterFromText(juce::AudioProcessor& processor, const juce::String& name, const juce::String& text);

// Runs `input` through the plug-in in blocks of blockSize; the result has
// the plug-in's output channel count and input's length.
juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                       int blockSize);

// A stereo demo: a decaying chord every two seconds over a 120 BPM beat.
juce::AudioBuffer<float> makeDemoSignal(double sampleRate, double seconds = 4.0);
