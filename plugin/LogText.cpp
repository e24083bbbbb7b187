#include "LogText.h"

#include "VisibleText.h"

juce::String visibleControls(const juce::String& text)
{
    // The stored bytes, not the characters JUCE decodes from them: a malformed
    // sequence is shown byte by byte instead of as whatever it decodes to.
    return juce::String::fromUTF8(VisibleText::escaped(text.toRawUTF8()).c_str());
}

juce::String cutForLog(const juce::String& text, int maxCharacters)
{
    // Its bytes bound its characters, and are counted much faster.
    if (text.getNumBytesAsUTF8() <= size_t(maxCharacters))
        return text;
    auto end = text.getCharPointer();
    for (int i = 0; i < maxCharacters; ++i)
        if (end.getAndAdvance() == 0)
            return text;
    if (end.isEmpty())
        return text;
    return juce::String(text.getCharPointer(), end) + " [... cut]";
}
