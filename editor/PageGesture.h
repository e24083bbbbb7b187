#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A drag on the page arrives as a run of values with no press or release of
// its own. Hosts record touch automation only while a gesture is open, so a
// run for one parameter is one gesture: opened by its first value, closed
// after a quiet spell, by a value for another parameter, by end(), or when
// this object goes.
class PageGesture : private juce::Timer
{
public:
    PageGesture() = default;
    ~PageGesture() override;

    // Opens a gesture on the parameter unless its run is still open; closes
    // any other parameter's gesture first.
    void begin(juce::RangedAudioParameter& parameter);
    // Leaves the gesture open until the page has been quiet for quietMs.
    void endWhenQuiet();
    void end();

    // Longer than the gaps in a hand's drag (the page sends only changed
    // values, so a slow drag over a stepped knob is sparse), short enough
    // that a host's touch ends soon after the hand lets go.
    static constexpr int quietMs = 500;

private:
    void timerCallback() override;

    juce::RangedAudioParameter* open = nullptr;

    JUCE_DECLARE_NON_COPYABLE(PageGesture)
};
