#pragma once

#include <functional>
#include <set>
#include <unordered_map>

#include <juce_audio_processors/juce_audio_processors.h>

#include "PageGesture.h"

// Keeps the page's controls and the processor's parameters in step: page
// changes go to the host as gestures, and a poll pushes to the page whatever
// changed elsewhere (automation, state restores, the host's own controls).
// BPM stays host-only both ways.
class ParameterSync
{
public:
    // A script for the page, and a line for the trace file.
    using ScriptSink = std::function<void(const juce::String&)>;
    using TraceSink = std::function<void(const juce::String&)>;

    ParameterSync(juce::AudioProcessor& processor, ScriptSink evaluateInPage, TraceSink writeTrace);

    void handleUiParamChange(const juce::var& payload);
    void pushParamToPage(const juce::String& path, float plainValue);
    // The full sync for a page that has just become ready.
    void pushAllParamsToPage();
    // The timer's poll: pushes each parameter that moved since it was last
    // exchanged with the page.
    void pushChangedParamsToPage();
    // A page closed mid-press must not leave the tape stopped or the stretch engaged.
    void releaseHeldMomentaries();

    int pushedParamCount() const;

    static constexpr float echoTolerance = 0.000001f;

private:
    ScriptSink evaluateInPage;
    TraceSink writeTrace;
    std::unordered_map<juce::String, juce::RangedAudioParameter*> paramsById;
    std::unordered_map<juce::String, float> lastSentValues;
    std::set<juce::String> heldMomentaryPaths;
    // Ends its open gesture when it goes, that is when the editor closes.
    PageGesture pageGesture;
};
