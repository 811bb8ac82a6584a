#pragma once

#include "support/child_process.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _GMainLoop GMainLoop;

namespace velmora::testing {

// A private session bus with the fake notification server (fake_notification_server.py) on it,
// and the default main context run on a thread of its own, as the shell's GTK loop runs it on the
// first thread. Points this process's DBUS_SESSION_BUS_ADDRESS at the bus.
class NotificationBus {
public:
    enum class State { Running, NoBusDaemon, Broken };

    // The process's one bus, started by the first call: libnotify stays with the first session
    // bus it reached. Main thread, before anything talks to the session bus.
    static NotificationBus& shared(std::string const& server_script);
    ~NotificationBus();
    NotificationBus(NotificationBus const&) = delete;
    NotificationBus& operator=(NotificationBus const&) = delete;

    // NoBusDaemon only when no dbus-daemon can be started at all; Broken when something else did
    // not come up, with the reason in `problem`.
    State state() const { return m_state; }
    std::string const& problem() const { return m_problem; }

    // The next Notify call that the server received; null when none came within the timeout.
    nlohmann::json next_notification(std::chrono::milliseconds timeout);
    // The server emits ActionInvoked for the notification with this key ("default": the toast).
    void invoke(int notification_id, std::string const& key);
    // The server emits NotificationClosed with this reason (2: dismissed by the user).
    void close(int notification_id, int reason);
    // What the server's GetCapabilities lists from now on; false when it did not confirm.
    bool set_capabilities(std::vector<std::string> const& capabilities);

private:
    explicit NotificationBus(std::string const& server_script);
    void start(std::string const& server_script);

    State m_state = State::Broken;
    std::string m_problem;
    std::unique_ptr<ChildProcess> m_bus;
    std::unique_ptr<ChildProcess> m_server;
    GMainLoop* m_loop = nullptr;
    std::thread m_loop_thread;
};

} // namespace velmora::testing
