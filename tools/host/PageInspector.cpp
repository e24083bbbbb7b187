/*
 * Drives WebKit's remote inspector with plain loopback sockets. connect polls the HTTP listing at
 * "/" and picks a row whose address starts with the prefix. It upgrades a new connection on that
 * row's socket path to a WebSocket and waits for Target.targetCreated to learn the targetId.
 * evaluate wraps Runtime.evaluate inside Target.sendMessageToTarget, sends it as one masked text
 * frame and reads frames until the reply with its id comes back. socketFd is the single shared
 * connection: openWebSocket closes any earlier one, and evaluate and readMessage return nothing
 * while it is -1.
 */
#include "PageInspector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace
{
// Returns a connected descriptor, or -1 if the socket cannot be created or the connect fails; a
// failed connect closes its socket.
int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops over partial sends and retries when interrupted by a signal. MSG_NOSIGNAL turns a closed
// peer into an error instead of SIGPIPE. A send of zero or an error returns false.
bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        const auto n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

juce::String toJson(const juce::var& value)
{
    // The true flag writes the JSON on a single line.
    return juce::JSON::toString(value, true);
}

// The var takes ownership of the new DynamicObject through its reference count.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : fields)
        o->setProperty(name, value);
    return juce::var(o);
}
} // namespace

PageInspector::PageInspector(int portToUse) : port(portToUse) {}

PageInspector::~PageInspector()
{
    disconnect();
}

// Calling this twice is harmless because the second call sees -1.
void PageInspector::disconnect()
{
    if (socketFd >= 0)
        ::close(socketFd);
    socketFd = -1;
}

// Binding to port 0 lets the kernel choose a free port, and getsockname reads it back. The socket
// is closed again so the engine can bind that port. Returns 0 if the socket, bind or lookup fails.
int PageInspector::findFreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

std::optional<std::string> PageInspector::httpGet(const std::string& path)
{
    const int fd = connectLoopback(port);
    if (fd < 0)
        return std::nullopt;
    // "Connection: close" makes the server end the response by closing, which the read loop below
    // treats as the end.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::string response;
    if (writeAll(fd, request))
    {
        char chunk[4096];
        for (;;)
        {
            pollfd readable { fd, POLLIN, 0 };
            // Stops after 3 seconds with no data, on a poll error or when the peer closes, and
            // keeps whatever has arrived.
            if (::poll(&readable, 1, 3000) <= 0)
                break;
            const auto n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            response.append(chunk, size_t(n));
        }
    }
    ::close(fd);
    // Returns everything after the first blank line, or nothing when no header end arrived.
    const auto body = response.find("\r\n\r\n");
    if (body == std::string::npos)
        return std::nullopt;
    return response.substr(body + 4);
}

bool PageInspector::connect(const juce::String& urlPrefix, int timeoutMs, int skip)
{
    // Retries every 100 ms until the deadline, covering an engine that is not listening yet or has
    // not listed the page.
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        // The listing is a small HTML table: one row per target, its address
        // and the WebSocket path its "Inspect" button opens.
        if (const auto listing = httpGet("/"))
        {
            // Splitting at "<tr>" gives one string per table row. A string without both markers
            // yields an empty url or tail and is passed over.
            const auto rows = juce::StringArray::fromTokens(juce::String(*listing).replace("<tr>", "\n"), "\n", "");
            int toSkip = skip;
            for (const auto& row : rows)
            {
                const auto url = row.fromFirstOccurrenceOf("class=\"targeturl\">", false, false)
                                     .upToFirstOccurrenceOf("<", false, false);
                const auto socketTail = row.fromFirstOccurrenceOf("'/socket/", false, false)
                                            .upToFirstOccurrenceOf("'", false, false);
                // toSkip counts down only on rows that match the prefix and have a socket path.
                // With skip = 1, the first such row is passed over (toSkip goes from 1 to 0) and
                // the second is used.
                if (! url.startsWith(urlPrefix) || socketTail.isEmpty() || toSkip-- > 0)
                    continue;
                if (openWebSocket("/socket/" + socketTail.toStdString()))
                {
                    // The page announces itself as the first message.
                    while (auto message = readMessage(3000))
                    {
                        const auto parsed = juce::JSON::parse(juce::String::fromUTF8(message->data(), int(message->size())));
                        if (parsed["method"].toString() == "Target.targetCreated")
                        {
                            targetId = parsed["params"]["targetInfo"]["targetId"].toString();
                            return true;
                        }
                    }
                    disconnect();
                }
            }
        }
        juce::Thread::sleep(100);
    }
    return false;
}

bool PageInspector::openWebSocket(const std::string& path)
{
    disconnect();
    socketFd = connectLoopback(port);
    if (socketFd < 0)
        return false;

    // Sends 16 random bytes, base64-encoded, as the Sec-WebSocket-Key of the WebSocket handshake.
    std::random_device random;
    unsigned char nonce[16];
    for (auto& byte : nonce)
        byte = static_cast<unsigned char>(random() & 0xff);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                                + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                                + juce::Base64::toBase64(nonce, sizeof nonce).toStdString()
                                + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (! writeAll(socketFd, request))
        return false;

    std::string head;
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    char c = 0;
    // Reads one byte at a time so nothing past the header's blank line is consumed; any bytes
    // after it belong to the first frame.
    while (head.find("\r\n\r\n") == std::string::npos)
    {
        if (! readExactly(&c, 1, deadline))
            return false;
        head.push_back(c);
    }
    // Succeeds only when the status line begins "HTTP/1.1 101", meaning the server switched
    // protocols.
    return head.rfind("HTTP/1.1 101", 0) == 0;
}

bool PageInspector::sendText(const std::string& text)
{
    // Client frames are masked; one final text frame per message.
    std::string frame;
    // 0x81 sets the final-fragment bit and the text opcode.
    frame.push_back(char(0x81));
    const auto size = text.size();
    // The length goes in 7 bits when it is below 126. Otherwise the marker 126 is followed by 16
    // bits, or 127 by 64 bits, in big-endian order. For a 300-byte text the bytes are 0xFE, 0x01,
    // 0x2C. The 0x80 bit marks the payload as masked.
    if (size < 126)
        frame.push_back(char(0x80 | size));
    else if (size < 65536)
    {
        frame.push_back(char(0x80 | 126));
        frame.push_back(char(size >> 8));
        frame.push_back(char(size & 0xff));
    }
    else
    {
        frame.push_back(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(char((uint64_t(size) >> shift) & 0xff));
    }
    std::random_device random;
    // Each payload byte is XORed with mask[i % 4] after the four mask bytes are written.
    const char mask[4] = { char(random()), char(random()), char(random()), char(random()) };
    frame.append(mask, 4);
    for (size_t i = 0; i < size; ++i)
        frame.push_back(char(text[i] ^ mask[i % 4]));
    return writeAll(socketFd, frame);
}

// The deadline is absolute in getMillisecondCounter time, so repeated calls share it. Each poll
// waits only for the time left. An interrupted poll retries. A timeout, error or peer close (recv
// of 0) returns false, possibly after a partial read.
bool PageInspector::readExactly(char* out, size_t size, juce::uint32 deadline)
{
    size_t done = 0;
    while (done < size)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        pollfd readable { socketFd, POLLIN, 0 };
        const int ready = ::poll(&readable, 1, int(deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const auto n = ::recv(socketFd, out + done, size - done, 0);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::optional<std::string> PageInspector::readMessage(int timeoutMs)
{
    if (socketFd < 0)
        return std::nullopt;
    // One deadline covers every frame of a fragmented message.
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    std::string message;
    for (;;)
    {
        unsigned char header[2];
        if (! readExactly(reinterpret_cast<char*>(header), 2, deadline))
            return std::nullopt;
        // Server frames carry no mask, so the payload follows the length directly.
        uint64_t size = header[1] & 0x7f;
        if (size >= 126)
        {
            unsigned char extended[8];
            const size_t bytes = size == 126 ? 2 : 8;
            if (! readExactly(reinterpret_cast<char*>(extended), bytes, deadline))
                return std::nullopt;
            size = 0;
            // The extended length is big-endian.
            for (size_t i = 0; i < bytes; ++i)
                size = (size << 8) | extended[i];
        }
        // Frames over 64 MiB end the read and return nothing.
        if (size > (64u << 20))
            return std::nullopt;
        std::string payload(size, '\0');
        if (size > 0 && ! readExactly(payload.data(), size, deadline))
            return std::nullopt;

        // Close (0x8) ends the read. Text (0x1) and continuation (0x0) payloads are appended. Any
        // other frame, such as a ping, is read and dropped.
        const int opcode = header[0] & 0x0f;
        if (opcode == 0x8)
            return std::nullopt; // closed by the engine
        if (opcode == 0x1 || opcode == 0x0)
        {
            message += payload;
            // The final-fragment bit completes the message; without it, the loop reads the next
            // fragment.
            if ((header[0] & 0x80) != 0)
                return message;
        }
    }
}

std::optional<juce::var> PageInspector::evaluate(const juce::String& expression, int timeoutMs)
{
    if (socketFd < 0)
        return std::nullopt;
    // The same id goes in both the inner and outer requests, so the inner reply can be matched to
    // this call.
    const int id = nextId++;
    const auto inner = object({ { "id", id },
                                { "method", "Runtime.evaluate" },
                                { "params", object({ { "expression", expression }, { "returnByValue", true } }) } });
    // The inner request travels as JSON text in the outer message's "message" field, so the page's
    // inspector receives it as its own protocol message.
    const auto outer = object({ { "id", id },
                                { "method", "Target.sendMessageToTarget" },
                                { "params", object({ { "targetId", targetId }, { "message", toJson(inner) } }) } });
    if (! sendText(toJson(outer).toStdString()))
        return std::nullopt;

    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const auto message = readMessage(int(deadline - juce::Time::getMillisecondCounter()));
        if (! message)
            return std::nullopt;
        const auto parsed = juce::JSON::parse(juce::String::fromUTF8(message->data(), int(message->size())));
        // Skips everything else, including the engine's own reply to the outer request.
        if (parsed["method"].toString() != "Target.dispatchMessageFromTarget")
            continue;
        // The page's reply arrives as JSON text inside params.message, so it is parsed a second
        // time.
        const auto reply = juce::JSON::parse(parsed["params"]["message"].toString());
        if (int(reply["id"]) != id)
            continue;
        const auto& result = reply["result"];
        // A thrown exception or a missing result gives nothing. Because of returnByValue, value
        // holds the plain JSON-able value, and an expression without one yields a void var.
        if (bool(result["wasThrown"]) || ! result.hasProperty("result"))
            return std::nullopt;
        return result["result"]["value"];
    }
    return std::nullopt;
}
