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
