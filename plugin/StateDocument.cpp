#include "StateDocument.h"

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

// Where the root element can start at the earliest: after blanks, comments
// and processing instructions, which the parser skips there.
size_t prologEnd(std::string_view text)
{
    size_t i = 0;
    for (;;)
    {
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
        const auto rest = text.substr(i);
        size_t skipped = 0;
        if (rest.rfind("<!--", 0) == 0)
        {
            if (const auto close = rest.find("-->", 4); close != std::string_view::npos)
                skipped = close + 3;
        }
        else if (rest.rfind("<?", 0) == 0)
        {
            if (const auto close = rest.find("?>", 2); close != std::string_view::npos)
                skipped = close + 2;
        }
        if (skipped == 0)
            return i;
        i += skipped;
    }
}
} // namespace

bool isSafeToParse(std::string_view text)
{
    if (text.size() > size_t(maxTextBytes))
        return false;
    if (text.find("<!DOCTYPE") != std::string_view::npos)
        return false;
    // Inside an element, a processing instruction followed by text makes the
    // parser go back over it for ever.
    if (text.find("<?", prologEnd(text)) != std::string_view::npos)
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

    // JUCE's parser steps over a multi-byte character by its lead byte alone,
    // so malformed UTF-8 can carry it past the end of the text. Decoding it
    // here, from a copy that ends in a 0 of our own (the decoder looks at the
    // bytes after a lead byte), and writing it again gives the parser
    // well-formed text. Like JUCE, the text ends at its first 0.
    std::string copy(bytes + 8, size_t(textBytes));
    const juce::String text(juce::CharPointer_UTF8(copy.c_str()), copy.size());
    if (text.isEmpty())
        return {};

    // Screened as re-encoded, since that is what the parser walks.
    if (! isSafeToParse({ text.toRawUTF8(), text.getNumBytesAsUTF8() }))
        return {};

    return juce::parseXML(text);
}
} // namespace StateDocument
