/*
 * Reaches through a JUCE plug-in instance to its VST3 IComponent with an extensions visitor, asks
 * that component for IAudioProcessor and returns the latency it reports; no value when any step
 * fails.
 */
#include "Vst3Query.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

namespace
{
struct ComponentFinder : juce::ExtensionsVisitor
{
    Steinberg::Vst::IComponent* component = nullptr;
    void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
};
} // namespace

std::optional<int> queryVst3LatencySamples(juce::AudioPluginInstance& plugin)
{
    ComponentFinder finder;
    plugin.getExtensions(finder);
    if (finder.component == nullptr)
        return std::nullopt;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    if (finder.component->queryInterface(Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**>(&processor))
            != Steinberg::kResultOk
        || processor == nullptr)
        return std::nullopt;
    const int latency = int(processor->getLatencySamples());
    // Drops the reference that queryInterface added.
    processor->release();
    return latency;
}
