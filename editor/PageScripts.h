#pragma once

#include <juce_core/juce_core.h>

// The texts the editor evaluates in the faceplate page, and the number and
// string forms they use.
namespace PageScripts
{
// Fixed-point with exactly `decimals` digits, never an exponent, always a
// '.' whatever the host's locale.
juce::String fixed(double value, int decimals);

// A string as a JSON string literal (quotes and escapes included).
juce::String jsonLiteral(const juce::String& text);

juce::String setParam(const juce::String& path, float plainValue);
juce::String setLevel(float level);
juce::String hideSplash();
juce::String setBuildInfo(const juce::String& buildText);
juce::String probeControls();

// "v2.7.9 · DSP c8d7f97c · build 20261017220652"
juce::String buildText();
} // namespace PageScripts
