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
        logToHost(StateRestore::describe(outcome, sizeInBytes));
    }
    catch (...)
    {
        logQuietlyTo(*this, "[STATE] setStateInformation threw; current state kept");
    }
}
