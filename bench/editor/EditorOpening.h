#pragma once

#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ScreenProbe.h"

// What the editor benchmarks share: editors opened in plain windows on the
// current X display, the screen read under them, and figures printed as one
// "name value" line each.

struct Opening
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

Opening openEditor(juce::AudioPluginInstance& plugin, juce::Point<int> topLeft = {});
void closeEditor(Opening& o);

// Resident ("Rss:") or proportional ("Pss:") memory of a process, in MB.
double memoryMb(int pid, const char* key);

constexpr int sampleStep = 16;
ScreenSamples grab(juce::Rectangle<int> area);
// The many colours of a drawn faceplate, not the flat fill before it.
bool looksPainted(const ScreenSamples& samples);

// Pumps the host's message loop until the test holds; the seconds it took,
// or a negative number when the time ran out.
double secondsUntil(const std::function<bool()>& test, double timeoutSeconds);

void print(const std::string& name, double value);

// Points the engine's and the plug-in's folders into a new scratch folder.
juce::File useScratchFolders(const char* prefix);
