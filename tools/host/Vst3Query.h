#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

// Asks a hosted VST3 component for its latency directly, as a host does
// before activating it (JUCE's instance only learns it on activation).
std::optional<int> queryVst3LatencySamples(juce::AudioPluginInstance& plugin);
