#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Text from outside (a saved state, a host, a command line) as it may appear
// inside one line meant for people: a log line or an error message. Whatever
// could start a line of its own, drive a terminal, or reorder what a reader
// sees is written as a visible escape: backslash as "\\", line breaks and tabs
// as "\n", "\r", "\t", other C0 and C1 controls and DEL as "\x1b", Unicode's
// line and paragraph separators and its bidirectional controls as "\u2028",
// and each byte that is not part of well-formed UTF-8 as "\xff". No JUCE, so
// the plug-in and the tools share it.
namespace VisibleText
{
namespace detail
{
inline void appendEscape(std::string& out, const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

// Length of the well-formed UTF-8 sequence at the start of s, and its code
// point; 0 when s does not start with one (stray continuation bytes, overlong
// forms, surrogates, values past U+10FFFF, sequences cut short).
inline size_t decode(std::string_view s, uint32_t& codePoint)
{
    const auto byte = [&](size_t i) { return uint8_t(s[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t low = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, codePoint = lead & 0x1fu, low = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, codePoint = lead & 0x0fu, low = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, codePoint = lead & 0x07u, low = 0x10000;
    else
        return 0;
    if (s.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3fu);
    }
    if (codePoint < low || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

inline bool reordersOrBreaksLines(uint32_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}
} // namespace detail

inline std::string escaped(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    while (! utf8.empty())
    {
        uint32_t c = 0;
        const size_t length = detail::decode(utf8, c);
        if (length == 0)
        {
            detail::appendEscape(out, "\\x%02x", uint8_t(utf8[0]));
            utf8.remove_prefix(1);
            continue;
        }
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            detail::appendEscape(out, "\\x%02x", c);
        else if (detail::reordersOrBreaksLines(c))
            detail::appendEscape(out, "\\u%04x", c);
        else
            out.append(utf8.data(), length);
        utf8.remove_prefix(length);
    }
    return out;
}
} // namespace VisibleText
