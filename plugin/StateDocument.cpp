#include "StateDocument.h"

#include <cstring>
#include <string>

namespace StateDocument
{
namespace
{
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every element JUCE's parser opens starts at a '<' that is not followed by
// '/', '!' or '?', so their count bounds both the elements and the nesting.
int countPossibleElements(std::string_view text)
{
    int count = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '<' && text[i + 1] != '/' && text[i + 1] != '!' && text[i + 1] != '?')
            ++count;
    return count;
}

// "&#x" and up to eight hex digits at the very end: the parser's reading of
// the reference skips the terminating 0 and runs on past the text.
bool endsInsideHexReference(std::string_view text)
{
    size_t digits = 0;
    while (digits < text.size() && isHexDigit(text[text.size() - 1 - digits]))
        ++digits;
    if (digits > 8 || text.size() < digits + 3)
        return false;
    const auto head = text.substr(text.size() - digits - 3, 3);
    return head == "&#x" || head == "&#X";
}
} // namespace

bool isSafeToParse(std::string_view text)
{
    if (text.size() > size_t(maxTextBytes))
        return false;
    if (text.find("<!DOCTYPE") != std::string_view::npos)
        return false;
    if (countPossibleElements(text) > maxElements)
        return false;
    return ! endsInsideHexReference(text);
}

std::unique_ptr<juce::XmlElement> read(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != binaryXmlMagic)
        return {};

    const auto length = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return {};

    const int textBytes = juce::jmin(length, sizeInBytes - 8);
    if (textBytes > maxTextBytes)
        return {};

    // A private copy ends in a 0 of our own, so JUCE's UTF-8 decoder, which
    // looks at the bytes after a lead byte, never reads past the host's block.
    // JUCE stops the text at the first 0 in any case.
    std::string copy(bytes + 8, size_t(textBytes));
    copy.resize(std::strlen(copy.c_str()));
    if (copy.empty())
        return {};

    // The sized form re-encodes the text, so malformed UTF-8 never reaches the
    // parser, which steps over multi-byte characters without checking. What
    // the parser walks is the re-encoded text, so that is what gets screened.
    const auto text = juce::String::fromUTF8(copy.data(), int(copy.size()));
    if (! isSafeToParse({ text.toRawUTF8(), text.getNumBytesAsUTF8() }))
        return {};

    return juce::parseXML(text);
}
} // namespace StateDocument
