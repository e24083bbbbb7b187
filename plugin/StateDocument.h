#pragma once

#include <memory>
#include <string_view>

#include <juce_core/juce_core.h>

// The saved-state block: JUCE's binary XML ("VC2!", a little-endian text
// length L, L bytes of UTF-8 text, a 0). Blocks come back from project files
// that anyone may have edited, so reading one never trusts its contents.
namespace StateDocument
{
inline constexpr juce::uint32 binaryXmlMagic = 0x21324356;
inline constexpr const char* versionAttribute = "mvtStateVersion";
inline constexpr int currentVersion = 1;

// Far above anything this plug-in writes (about 2 KB of text, 31 elements).
// Beyond them a block is refused: JUCE's parser recurses once per nesting
// level and the host would pay for whatever a huge document costs.
inline constexpr int maxTextBytes = 64 * 1024;
inline constexpr int maxElements = 1024;

// The document of a block, read as JUCE's getXmlFromBinary does: only when
// sizeInBytes > 8, the magic matches and L > 0, from min(L, sizeInBytes - 8)
// bytes of text. Null when there is no document, and for text that JUCE's
// parser cannot be trusted with (see isSafeToParse).
std::unique_ptr<juce::XmlElement> read(const void* data, int sizeInBytes);

// False for text that would make JUCE's XML parser overflow its stack, hang
// or read past its input: over the limits above, with a document type
// declaration (its entity expansion recurses without bound), with a
// processing instruction after the prolog (followed by text, the parser
// loops for ever), or ending inside a hexadecimal character reference (the
// parser steps past the end).
bool isSafeToParse(std::string_view text);
} // namespace StateDocument
