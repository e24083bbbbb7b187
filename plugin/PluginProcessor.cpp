/*
 * Runs the Faust core as a stereo JUCE plugin. The constructor builds the parameter layout from
 * the core's declared controls through FaustWalker and binds each parameter's atomic value to a
 * core zone, except the host-only control, which is fed from the host tempo. prepareToPlay
 * initialises the core, sizes the scratch input and reports the latency. render copies parameter
 * values into the zones, then processes the block in scratch-sized chunks, pushing input to
 * bypassPath before compute and blending after it. Both process callbacks run the core, so bypass
 * is a crossfade and the core never stops.
 */
#include "PluginProcessor.h"

#include <cmath>

#include "BuildIdentity.h"
#include "FaustWalker.h"
#include "LogFolder.h"
#include "ParameterIds.h"
#include "PluginEditor.h"

namespace
{
constexpr int minimumScratchSamples = 32;
constexpr double assumedSampleRate = 48000.0;
} // namespace

MVTAudioProcessor::MVTAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      dspCore(new MVTDSP),
      parameterState(*this, nullptr, juce::Identifier(BuildIdentity::productId), createParameterLayout())
{
    // This lookup must come after parameterState exists. Each paramId is the record path that also
    // served as the parameter's ID.
    for (auto& binding : parameterBindings)
        binding.rawValue = parameterState.getRawParameterValue(binding.paramId);

    // A host may ask for the latency before prepareToPlay, so the 48 kHz value is reported until
    // then.
    const int initialLatency = latencyForRate(assumedSampleRate);
    setLatencySamples(initialLatency);

    hostLog = openLogFile("host.log", "Morvantine host log");
    logToHost(juce::String("[LOAD] ") + BuildIdentity::productId + " " + BuildIdentity::version + ": "
              + juce::String(parameterState.state.getNumChildren()) + " APVTS params, latency "
              + juce::String(MVTDSP::fixedLatency) + " + round(SR/"
              + juce::String(juce::roundToInt(1.0f / MVTDSP::latencySeconds)) + ") ("
              + juce::String(initialLatency) + " at 48 kHz)");
}

MVTAudioProcessor::~MVTAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout MVTAudioProcessor::createParameterLayout()
{
    FaustWalker walker;
    // This requires dspCore to be constructed already, since it runs from parameterState's
    // initialiser.
    dspCore->buildUserInterface(&walker);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& record : walker.controlRecords)
    {
        // The host-only control is the one the host tempo drives. It is still a parameter, but it
        // is marked not automatable.
        const bool hostOnly = ParameterIds::isHostOnly(record.path);
        const juce::ParameterID id { record.path, 1 };
        if (record.isBool)
        {
            // A bool starts on when its declared initial value is at least 0.5.
            layout.add(std::make_unique<juce::AudioParameterBool>(id, record.path, record.init >= 0.5f));
        }
        else
        {
            // Steps below 1 give a continuous range, and whole steps snap. For example, step 0.01
            // gives interval 0, and step 1 gives integer values.
            const float interval = record.step >= 1.0f ? record.step : 0.0f;
            auto attributes = juce::AudioParameterFloatAttributes();
            if (hostOnly)
                attributes = attributes.withAutomatable(false);
            layout.add(std::make_unique<juce::AudioParameterFloat>(
                id, record.path, juce::NormalisableRange<float>(record.min, record.max, interval), record.init,
                attributes));
        }

        if (hostOnly)
        {
            // This record gets no binding: render writes its zone from the host tempo, clamped to
            // this range. Starting hostBpm at the declared initial value covers hosts that report
            // no tempo.
            bpmZone = record.zone;
            bpmMin = record.min;
            bpmMax = record.max;
            hostBpm = record.init;
        }
        else
            parameterBindings.push_back({ record.path, record.zone, nullptr });
    }
    return layout;
}

int MVTAudioProcessor::latencyForRate(double sampleRate)
{
    // The cast truncates a fractional rate, for example 44100.5 becomes 44100.
    return MVTDSP::latencyFor(int(sampleRate));
}

void MVTAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    dspCore->init(int(sampleRate));

    // The scratch size is at least 32 samples. It sets the chunk length for render and the chunk
    // room in the bypass ring.
    const int scratchSamples = juce::jmax(maximumExpectedSamplesPerBlock, minimumScratchSamples);
    if (scratchInput.getNumChannels() != 2 || scratchInput.getNumSamples() != scratchSamples)
        scratchInput.setSize(2, scratchSamples, false, false, true);

    const int latency = latencyForRate(sampleRate);
    setLatencySamples(latency);
    // The bypass delay must equal the latency just reported, or a bypassed track would drift
    // against the host's compensation.
    bypassPath.prepare(sampleRate, latency, scratchSamples);
}

void MVTAudioProcessor::readHostTempo()
{
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;
    const auto bpm = position->getBpm();
    // Only a finite, positive tempo replaces the last one, so a missing or bad tempo keeps the
    // previous value.
    if (bpm.hasValue() && *bpm > 0.0 && std::isfinite(*bpm))
        hostBpm = float(*bpm);
}

void MVTAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    render(buffer, false);
}

void MVTAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    render(buffer, true);
}

void MVTAudioProcessor::render(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int chunkSamples = scratchInput.getNumSamples();
    // A block before any preparation finds no scratch space and an
    // uninitialised core: pass it through untouched.
    if (numSamples <= 0 || buffer.getNumChannels() < 2 || chunkSamples <= 0)
        return;

    // A host can hand a parameter NaN (JUCE's range clamp lets it through), and
    // the core's smoothers would hold on to it for good: keep the last finite value.
    for (const auto& binding : parameterBindings)
        if (const float value = binding.rawValue->load(); std::isfinite(value))
            *binding.zone = value;

    readHostTempo();
    *bpmZone = hostBpm < bpmMin ? bpmMin : juce::jmin(bpmMax, hostBpm);

    // For example, a 1000-sample block with 512-sample chunks runs as 512 and then 488.
    for (int offset = 0; offset < numSamples; offset += chunkSamples)
    {
        const int n = juce::jmin(numSamples - offset, chunkSamples);
        // The core writes into buffer in place, so its input and the bypass copy must be taken
        // from buffer first.
        scratchInput.copyFrom(0, 0, buffer, 0, offset, n);
        scratchInput.copyFrom(1, 0, buffer, 1, offset, n);
        // push must come before blend, which reads from the chunkStart that push sets.
        bypassPath.push(scratchInput, n);
        float* inputs[2] = { scratchInput.getWritePointer(0), scratchInput.getWritePointer(1) };
        float* outputs[2] = { buffer.getWritePointer(0, offset), buffer.getWritePointer(1, offset) };
        dspCore->compute(n, inputs, outputs);
        bypassPath.blend(buffer, offset, n, bypassed);
    }

    // outputPeak only rises here. Relaxed ordering suffices because only the single value is
    // shared.
    const float peak = juce::jmax(buffer.getMagnitude(0, 0, numSamples), buffer.getMagnitude(1, 0, numSamples));
    if (peak > outputPeak.load(std::memory_order_relaxed))
        outputPeak.store(peak, std::memory_order_relaxed);
}

bool MVTAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // Only stereo in and out, which matches the two channels the scratch buffer, the ring and the
    // core's pointer arrays use.
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void MVTAudioProcessor::logToHost(const juce::String& text)
{
    // hostLog is null when openLogFile refused the folder or file, and then nothing is logged.
    if (hostLog != nullptr)
        hostLog->logMessage(text);
}

juce::AudioProcessorEditor* MVTAudioProcessor::createEditor()
{
    return new MVTAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MVTAudioProcessor();
}
