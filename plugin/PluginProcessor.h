#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "BypassPath.h"
#include "MVTDSP.h"

// Links one host parameter to the core's control slot it feeds.
struct ParameterBinding
{
    juce::String paramId;
    float* zone = nullptr;
    std::atomic<float>* rawValue = nullptr;
};

class MVTAudioProcessor : public juce::AudioProcessor
{
public:
    MVTAudioProcessor();
    ~MVTAudioProcessor() override;

    const juce::String getName() const override { return "Morvantine"; }

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The host's bypass: the input delayed by the reported latency (BypassPath).
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // A blank entry in a host's program list is what the VST3 validator rejects.
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void logToHost(const juce::String& text);

    static int latencyForRate(double sampleRate);

    // Last usable host tempo, unclamped, initially BPM's default; touched by
    // the audio thread only.
    float hostBpm = 0.0f;
    // Peak-hold of the output magnitude: raised here, taken by the editor.
    std::atomic<float> outputPeak { 0.0f };

    std::unique_ptr<MVTDSP> dspCore;
    std::vector<ParameterBinding> parameterBindings;
    float* bpmZone = nullptr;
    float bpmMin = 0.0f, bpmMax = 0.0f; // BPM's declared range
    juce::AudioProcessorValueTreeState parameterState;
    juce::AudioBuffer<float> scratchInput;
    BypassPath bypassPath;
    std::unique_ptr<juce::FileLogger> hostLog;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void readHostTempo();
    void render(juce::AudioBuffer<float>& buffer, bool bypassed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MVTAudioProcessor)
};
