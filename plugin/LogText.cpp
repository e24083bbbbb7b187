#include "LogText.h"

#include "VisibleText.h"

juce::String visibleControls(const juce::String& text)
{
    // The stored bytes, not the characters JUCE decodes from them: a malformed
    // sequence is shown byte by byte instead of as whatever it decodes to.
    return juce::String::fromUTF8(VisibleText::escaped(text.toRawUTF8()).c_str());
}
