/*
 * Makes outside text fit safely inside a single log line. visibleControls rewrites each code
 * point, escaping control characters and backslashes. cutForLog bounds the text to a number of
 * characters and marks the cut.
 */
#include "LogText.h"

juce::String visibleControls(const juce::String& text)
{
    juce::String result;
    result.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        switch (c)
        {
        // Doubling the backslash keeps escapes unambiguous: a literal backslash-n in the text
        // comes out as "\\n", not "\n".
        case '\\': result << "\\\\"; break;
        case '\n': result << "\\n"; break;
        case '\r': result << "\\r"; break;
        case '\t': result << "\\t"; break;
        default:
            // C0, DEL and the C1 range, which some terminals also obey.
            if (c < 0x20 || (c >= 0x7f && c < 0xa0))
                result << "\\x" << juce::String::toHexString(int(c)).paddedLeft('0', 2);
            else
                result << juce::String::charToString(c);
        }
    }
    return result;
}

juce::String cutForLog(const juce::String& text, int maxCharacters)
{
    // Its bytes bound its characters, and are counted much faster.
    if (text.getNumBytesAsUTF8() <= size_t(maxCharacters))
        return text;
    auto end = text.getCharPointer();
    // For example, with maxCharacters 3, "abcd" (4 bytes) advances past "abc", and the result is
    // "abc [... cut]".
    for (int i = 0; i < maxCharacters; ++i)
        if (end.getAndAdvance() == 0)
            return text;
    // Text of exactly maxCharacters characters is returned unchanged, with no marker.
    if (end.isEmpty())
        return text;
    return juce::String(text.getCharPointer(), end) + " [... cut]";
}
