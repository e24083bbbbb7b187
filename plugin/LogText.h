#pragma once

#include <juce_core/juce_core.h>

// Text from outside (a saved state, a host) as it may appear inside one log
// line: control characters and backslashes written as visible escapes ("\n",
// "\x1b", "\\"), so it can neither start a line of its own nor drive a
// terminal that shows the log.
juce::String visibleControls(const juce::String& text);

// Text from outside cut to its first maxCharacters and a visible marker
// (" [... cut]"); shorter text unchanged.
juce::String cutForLog(const juce::String& text, int maxCharacters);
