// libFuzzer target: any block a project file could hand to the restore.
// Besides the sanitizers' findings, it stops on a restore that leaves a
// parameter outside its range or a momentary control held, and on a saved
// state that does not restore to itself.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ParameterIds.h"
#include "PluginProcessor.h"

namespace
{
// One processor for the whole run: building one (and its 17 MB core) per
// input would leave little time for the inputs themselves.
MVTAudioProcessor* processor = nullptr;
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;

[[noreturn]] void fail(const juce::String& what)
{
    std::fprintf(stderr, "state_fuzz: %s\n", what.toRawUTF8());
    std::abort();
}

std::vector<float> values()
{
    std::vector<float> result;
    for (auto* parameter : processor->getParameters())
        result.push_back(parameter->getValue());
    return result;
}

void checkParameters()
{
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const float plain = processor->parameterState.getRawParameterValue(ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite(plain) || plain < range.start || plain > range.end)
            fail(ranged->paramID + " out of range: " + juce::String(plain));
    }
    for (const char* id : { ParameterIds::tapeStop, ParameterIds::stretchOn })
        if (processor->parameterState.getRawParameterValue(id)->load() != 0.0f)
            fail(juce::String(id) + " restored as held");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Both live until the process ends: shutting JUCE down from a static
    // destructor would run after JUCE's own statics are gone.
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new MVTAudioProcessor();
    // The log line is still built for every input; only the file write,
    // the slowest part of a restore, is left out.
    processor->hostLog.reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every input starts from the defaults, so a finding replays on its own.
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());

    processor->setStateInformation(data, int(juce::jmin(size, size_t(std::numeric_limits<int>::max()))));
    checkParameters();

    const auto restored = values();
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    processor->setStateInformation(saved.getData(), int(saved.getSize()));
    if (values() != restored)
        fail("a saved state does not restore to itself");
    return 0;
}
