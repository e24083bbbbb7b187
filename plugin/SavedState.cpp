#include "PluginProcessor.h"

// The saved-state document: the parameter tree as JUCE's binary XML.
void MVTAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto state = parameterState.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void MVTAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary(data, sizeInBytes))
        if (xml->hasTagName(parameterState.state.getType()))
            parameterState.replaceState(juce::ValueTree::fromXml(*xml));
}
