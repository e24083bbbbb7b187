/*
 * Runs one worker thread that polls the non-blocking socket and an eventfd. send queues encoded
 * frames under a lock and writes to the eventfd, which wakes the thread. The thread then takes the
 * next frame and writes it in pieces as the socket accepts them. Incoming bytes pass through a
 * Decoder, and each whole message goes to the handler. A closed socket, a hard error or a broken
 * stream ends the thread and passes nullopt, unless the connection is stopping. The destructor
 * sets stopping, wakes and joins the thread, then closes both descriptors.
 */
#include "HelperConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using webview_protocol::Message;

HelperConnection::HelperConnection(int socketFd, IncomingHandler handler)
    : socket(socketFd), wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), onIncoming(std::move(handler))
{
    // Non-blocking, so a partial write or an empty read never stalls the single thread.
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
    thread = std::thread([this] { run(); });
}

HelperConnection::~HelperConnection()
{
    stopping = true;
    signalThread();
    thread.join();
    close(socket);
    close(wake);
}

void HelperConnection::send(const Message& message)
{
    {
        std::lock_guard<std::mutex> lock(outgoingLock);
        outgoing.push_back(webview_protocol::encode(message));
    }
    signalThread();
}

void HelperConnection::signalThread()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake, &one, sizeof one);
}

// Sleeps in poll with no timeout: an idle editor costs this thread nothing.
void HelperConnection::run()
{
    webview_protocol::Decoder decoder;
    std::string sending;
    std::size_t sendingOffset = 0;

    for (;;)
    {
        if (sendingOffset == sending.size())
        {
            std::lock_guard<std::mutex> lock(outgoingLock);
            sending.clear();
            sendingOffset = 0;
            if (! outgoing.empty())
            {
                sending = std::move(outgoing.front());
                outgoing.pop_front();
            }
        }

        // POLLOUT is requested only while a frame is waiting; otherwise an always-writable socket
        // would wake poll over and over.
        pollfd fds[2] = { { socket, static_cast<short>(POLLIN | (sending.empty() ? 0 : POLLOUT)), 0 },
                          { wake, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return lost();
        }

        if ((fds[1].revents & POLLIN) != 0)
        {
            std::uint64_t count = 0;
            // Reading resets the eventfd counter so poll stops reporting it, and several writes
            // fold into one wake.
            [[maybe_unused]] const auto got = read(wake, &count, sizeof count);
            if (stopping)
                return;
        }

        if ((fds[0].revents & POLLOUT) != 0 && ! sending.empty())
        {
            const auto sent = ::send(socket, sending.data() + sendingOffset, sending.size() - sendingOffset,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            // After a short send the offset is kept, and the rest goes out on a later POLLOUT.
            if (sent > 0)
                sendingOffset += static_cast<std::size_t>(sent);
            else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return lost();
        }

        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        {
            char chunk[65536];
            const auto got = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
            // Zero bytes means the helper closed its end.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return lost();
            if (got > 0)
            {
                decoder.append(chunk, static_cast<std::size_t>(got));
                while (auto message = decoder.next())
                    onIncoming(std::move(message));
                if (decoder.isBroken())
                    return lost();
            }
        }
    }
}

void HelperConnection::lost()
{
    if (! stopping)
        onIncoming(std::nullopt);
}
