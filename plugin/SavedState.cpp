#include "PluginProcessor.h"

#include "StateDocument.h"
#include "StateRestore.h"

namespace
{
// The report of a failure must not become a second one that reaches the host.
void logQuietlyTo(MVTAudioProcessor& processor, const char* line) noexcept
{
    try
    {
        processor.logToHost(line);
    }
    catch (...)
    {
    }
}

// The value tree skips a value equal to the one it holds, but a host may have
// left a parameter off its legal values (0.49 on a switch that reads as off):
// after a restore the host must read back exactly what the state holds.
void snapParametersToState(juce::AudioProcessorValueTreeState& parameterState)
{
    for (auto* parameter : parameterState.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (auto* plain = parameterState.getRawParameterValue(ranged->paramID))
            {
                const float value = ranged->convertTo0to1(plain->load());
                if (ranged->getValue() != value)
                    ranged->setValueNotifyingHost(value);
            }
}
} // namespace

void MVTAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    try
    {
        const auto state = parameterState.copyState();
        auto xml = state.createXml();
        if (xml == nullptr)
            return;

        xml->setAttribute(StateDocument::versionAttribute, StateDocument::currentVersion);
        // Built aside, so a failure part-way leaves the host's block as it was.
        juce::MemoryBlock block;
        copyXmlToBinary(*xml, block);
        destData.swapWith(block);
    }
    catch (...)
    {
        logQuietlyTo(*this, "[STATE] getStateInformation threw; nothing written");
    }
}

void MVTAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    try
    {
        const auto document = StateDocument::read(data, sizeInBytes);
        if (document == nullptr || ! document->getTagName().equalsIgnoreCase(parameterState.state.getType().toString()))
        {
            logToHost("[STATE] ignored: not a Morvantine state (" + juce::String(sizeInBytes) + " bytes)");
            return;
        }

        auto newState = parameterState.copyState();
        const auto outcome = StateRestore::apply(*document, newState,
                                                 [this](const juce::String& id) -> std::optional<juce::Range<double>>
                                                 {
                                                     auto* parameter = parameterState.getParameter(id);
                                                     if (parameter == nullptr)
                                                         return std::nullopt;
                                                     const auto& range = parameter->getNormalisableRange();
                                                     return juce::Range<double>(range.start, range.end);
                                                 });
        parameterState.replaceState(newState);
        snapParametersToState(parameterState);
        logToHost(StateRestore::describe(outcome, sizeInBytes));
    }
    catch (...)
    {
        logQuietlyTo(*this, "[STATE] setStateInformation threw; current state kept");
    }
}
