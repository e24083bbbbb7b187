#pragma once

#include <functional>
#include <optional>

#include <juce_data_structures/juce_data_structures.h>

// Applying a saved-state document to a copy of the parameter tree: each
// "PARAM" by its ID, momentary controls off, values clamped, and a list of
// everything in the document that was not used.
namespace StateRestore
{
struct Outcome
{
    int version = 0;
    int applied = 0;
    juce::StringArray dropped;
};

// The plain range of the parameter with this ID; nothing when there is none.
using RangeLookup = std::function<std::optional<juce::Range<double>>(const juce::String& id)>;

// newState is a copy of the current parameter tree (one "PARAM" child per
// parameter, keyed by "id"); the caller decides whether to install it.
Outcome apply(const juce::XmlElement& root, juce::ValueTree& newState, const RangeLookup& rangeOf);

// "[STATE] restored v... state (N bytes): n params by ID[; dropped: ...]"
juce::String describe(const Outcome& outcome, int sizeInBytes);

// The leading number of a text, 0 when there is none: what JUCE's
// getDoubleAttribute reads, without its integer overflow on long exponents.
double leadingNumber(const juce::String& text);

// atoi: optional blanks, an optional sign and decimal digits; 0 when there
// are none. Saturates instead of overflowing.
int leadingInteger(const juce::String& text);
} // namespace StateRestore
