#pragma once

// The messages the plug-in and its web-view helper process exchange over one
// socket. One helper serves every web view of the host process: each message
// names the view it is for or from. Shared by both sides, so it uses nothing
// but the standard library.
//
// A frame is a little-endian u32 body length, then the body: u8 type, u32
// view, u32 id, u32 field count, and each field as a u32 length and its bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace webview_protocol
{
enum class MessageType : std::uint8_t
{
    // plug-in to helper
    createView = 1,  // root, data folder ("" = keep nothing), native integration "1"/"0", background colour
                     // ("#rrggbb", "" for the engine's own), user scripts...
    navigate,        // url
    evaluate,        // id; script
    resourceReply,   // id; nothing when refused, else mime type and data
    navigationReply, // id; "1" to allow, "0" to cancel
    visibility,      // "1" when the view is on screen, "0" when it is not
    destroyView,     // nothing: the view and its page go, nothing more comes from it

    // helper to plug-in
    ready = 64,        // plug window id (decimal), engine version
    resourceRequest,   // id; path
    navigationRequest, // id; url
    newWindow,         // url
    pageEvent,         // event id, payload as JSON
    evaluationResult,  // id; "ok" and the result as JSON ("" for undefined), or "error" and a message
    pageLoaded,        // url
    unhandledKey,      // X key code, X modifier state (decimal), "1" while the key is still down, else "0":
                       // a key press the page left alone
    keyReleased,       // X key code, X modifier state (decimal): any key release the view received
    keyboardLost       // the view lost the keyboard focus: a key held now is released elsewhere
};

struct Message
{
    MessageType type {};
    std::uint32_t view = 0;
    std::uint32_t id = 0;
    std::vector<std::string> fields;

    const std::string& field(std::size_t index) const
    {
        static const std::string none;
        return index < fields.size() ? fields[index] : none;
    }
};

// Anything larger is a broken peer, not a page.
constexpr std::uint32_t maxBodySize = 256u * 1024u * 1024u;

namespace detail
{
inline void putU32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xffu));
}

inline std::uint32_t getU32(const char* in)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}
} // namespace detail

inline std::string encode(const Message& message)
{
    std::string body;
    body.push_back(static_cast<char>(message.type));
    detail::putU32(body, message.view);
    detail::putU32(body, message.id);
    detail::putU32(body, static_cast<std::uint32_t>(message.fields.size()));
    for (const auto& field : message.fields)
    {
        detail::putU32(body, static_cast<std::uint32_t>(field.size()));
        body += field;
    }

    std::string frame;
    frame.reserve(body.size() + 4);
    detail::putU32(frame, static_cast<std::uint32_t>(body.size()));
    frame += body;
    return frame;
}

inline Message makeMessage(MessageType type, std::uint32_t view, std::uint32_t id,
                           std::vector<std::string> fields = {})
{
    Message message;
    message.type = type;
    message.view = view;
    message.id = id;
    message.fields = std::move(fields);
    return message;
}

// Collects bytes as they arrive and hands out whole messages.
class Decoder
{
public:
    void append(const char* data, std::size_t size) { buffer.append(data, size); }

    // Nothing when no whole frame is there yet, or once the stream is broken.
    std::optional<Message> next()
    {
        if (broken || buffer.size() - start < 4)
            return std::nullopt;

        const auto bodySize = detail::getU32(buffer.data() + start);
        if (bodySize > maxBodySize || bodySize < headerSize)
        {
            broken = true;
            return std::nullopt;
        }
        if (buffer.size() - start - 4 < bodySize)
            return std::nullopt;

        const char* body = buffer.data() + start + 4;
        const char* end = body + bodySize;
        Message message;
        message.type = static_cast<MessageType>(static_cast<unsigned char>(body[0]));
        message.view = detail::getU32(body + 1);
        message.id = detail::getU32(body + 5);
        auto fieldCount = detail::getU32(body + 9);
        const char* cursor = body + headerSize;

        while (fieldCount-- > 0)
        {
            if (end - cursor < 4)
                return fail();
            const auto length = detail::getU32(cursor);
            cursor += 4;
            if (static_cast<std::size_t>(end - cursor) < length)
                return fail();
            message.fields.emplace_back(cursor, length);
            cursor += length;
        }
        if (cursor != end)
            return fail();

        start += 4 + bodySize;
        // Drop what has been read once it outweighs what is left.
        if (start > buffer.size() / 2)
        {
            buffer.erase(0, start);
            start = 0;
        }
        return message;
    }

    bool isBroken() const { return broken; }

private:
    static constexpr std::uint32_t headerSize = 13;

    std::optional<Message> fail()
    {
        broken = true;
        return std::nullopt;
    }

    std::string buffer;
    std::size_t start = 0;
    bool broken = false;
};
} // namespace webview_protocol
