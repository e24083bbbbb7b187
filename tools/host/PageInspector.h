#pragma once

#include <optional>
#include <string>

#include <juce_core/juce_core.h>

// Evaluates scripts in a live page through WebKit's remote inspector, which
// the engine's process serves over HTTP and a WebSocket when started with
// WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:<port>. This is how a developer
// pokes at the faceplate from outside; the plug-in has no hook of its own.
class PageInspector
{
public:
    explicit PageInspector(int port);
    ~PageInspector();

    // Connects to the inspectable page whose address starts with urlPrefix
    // (the one after `skip` such pages, when several editors show one),
    // retrying until the engine serves it or the time is up.
    bool connect(const juce::String& urlPrefix, int timeoutMs, int skip = 0);

    // The expression's value (JSON-able values only); nothing when it threw,
    // the page did not answer in time or the connection broke.
    std::optional<juce::var> evaluate(const juce::String& expression, int timeoutMs = 5000);

    // A free TCP port on the loopback interface, for the engine to listen on.
    static int findFreePort();

private:
    std::optional<std::string> httpGet(const std::string& path);
    bool openWebSocket(const std::string& path);
    bool sendText(const std::string& text);
    std::optional<std::string> readMessage(int timeoutMs);
    bool readExactly(char* out, size_t size, juce::uint32 deadline);
    void disconnect();

    int port;
    int socketFd = -1;
    juce::String targetId;
    int nextId = 1;
};
