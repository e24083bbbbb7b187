#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "HelperProtocol.h"

// The socket to the helper, served by one thread, so the message thread never
// blocks on a slow or stuck helper. Whatever arrives is handed to onIncoming
// on that thread; nothing means the helper has gone.
class HelperConnection
{
public:
    using IncomingHandler = std::function<void(std::optional<webview_protocol::Message>)>;

    HelperConnection(int socketFd, IncomingHandler handler);
    ~HelperConnection();

    void send(const webview_protocol::Message& message);

private:
    void signalThread();
    void run();
    void lost();

    int socket;
    int wake;
    IncomingHandler onIncoming;
    std::atomic<bool> stopping { false };
    std::mutex outgoingLock;
    std::deque<std::string> outgoing;
    std::thread thread;
};
