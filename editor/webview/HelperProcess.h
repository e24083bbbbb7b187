#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <juce_events/juce_events.h>

#include "HelperProtocol.h"

class HelperConnection;

// The web-view helper process that every web view of this host process
// shares: one process, one web engine, one page per view. It starts with the
// first view, and ends a short while after the last one is gone (a window
// closed and opened again finds it still running), when it is lost, or when
// JUCE shuts down with the last plug-in instance. Everything here runs on
// the message thread.
class HelperProcess : private juce::Timer, public std::enable_shared_from_this<HelperProcess>
{
public:
    // One view's side: what the helper sends under the view's id.
    class ViewClient
    {
    public:
        virtual ~ViewClient() = default;
        virtual void received(const webview_protocol::Message& message) = 0;
        // The helper has gone; nothing more will come.
        virtual void helperLost() = 0;
    };

    // How long the helper outlives its last view.
    static constexpr int idleGraceMs = 3000;

    // The running helper of this executable, started when none runs; null
    // when it cannot be started.
    static std::shared_ptr<HelperProcess> forExecutable(const juce::File& executable);

    ~HelperProcess() override;

    // A new view id; the client hears everything sent under it until
    // removeView. A page event larger than the limit is dropped before it
    // reaches the message thread.
    std::uint32_t addView(ViewClient& client, std::optional<std::size_t> maxEventPayloadBytes = std::nullopt);
    // Tells the helper the view is gone.
    void removeView(std::uint32_t view);

    void send(const webview_protocol::Message& message);
    bool isRunning() const { return running; }
    int getProcessId() const { return static_cast<int>(pid); }

private:
    HelperProcess(const juce::String& key, pid_t pid);
    void connect(int socket);
    void received(const std::optional<webview_protocol::Message>& message);
    void lost();
    void timerCallback() override;
    void retire();

    juce::String key;
    pid_t pid;
    std::unique_ptr<HelperConnection> connection;
    bool running = true;
    bool isOversizedPageEvent(const webview_protocol::Message& message);

    std::map<std::uint32_t, ViewClient*> views;
    std::uint32_t nextViewId = 1;
    // Also read on the connection's thread.
    std::mutex limitsLock;
    std::map<std::uint32_t, std::size_t> eventPayloadLimits;
};
