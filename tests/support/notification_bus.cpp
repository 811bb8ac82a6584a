/*
 * Starts a private dbus-daemon, points this process at its address, starts the fake notification
 * server script on that bus and runs a GLib main loop on a thread of its own. The test then talks
 * to the server only through the child process's write and read_line: one-line commands go out,
 * and JSON lines or confirmations come back. start stops at the first step that fails and records
 * the reason; only a full start sets Running.
 */
#include "support/notification_bus.h"

#include <cstdlib>

#include <glib.h>

namespace velmora::testing {
namespace {

// Upper bound for each handshake line: the daemon's address, the server's "ready" and the reply to
// a capabilities command.
constexpr auto START_TIMEOUT = std::chrono::seconds(10);

} // namespace

NotificationBus& NotificationBus::shared(std::string const& server_script) {
    // A function-local static, built by the first caller; later calls get the same bus and their
    // script argument is ignored.
    static NotificationBus bus(server_script);
    return bus;
}

NotificationBus::NotificationBus(std::string const& server_script) {
    start(server_script);
}

void NotificationBus::start(std::string const& server_script) {
    m_bus = ChildProcess::start(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!m_bus) {
        m_state = State::NoBusDaemon;
        m_problem = "dbus-daemon could not be started";
        return;
    }
    // With --print-address=1 the daemon writes its address as its first line of output; a missing
    // or empty line leaves the state Broken.
    auto const address = m_bus->read_line(START_TIMEOUT);
    if (!address || address->empty()) {
        m_problem = "dbus-daemon printed no address";
        return;
    }
    // Set before the server starts, so the child inherits the private bus address.
    setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    m_server = ChildProcess::start({"/usr/bin/python3", server_script});
    // Anything other than exactly "ready" within the timeout, including no line at all, leaves the
    // state Broken, with the script named in the reason.
    if (!m_server || m_server->read_line(START_TIMEOUT) != "ready") {
        m_problem = "the fake notification server did not start: " + server_script;
        return;
    }
    m_loop = g_main_loop_new(nullptr, FALSE);
    m_loop_thread = std::thread([loop = m_loop] { g_main_loop_run(loop); });
    m_state = State::Running;
}

NotificationBus::~NotificationBus() {
    if (m_loop) {
        // An idle source, not a direct quit: a quit before the loop runs would be lost.
        g_idle_add(
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        // The join returns once the idle callback has quit the loop; only then is the loop
        // released.
        m_loop_thread.join();
        g_main_loop_unref(m_loop);
    }
    // The server goes before the daemon it is connected to.
    m_server.reset();
    m_bus.reset();
}

nlohmann::json NotificationBus::next_notification(std::chrono::milliseconds timeout) {
    auto const line = m_server->read_line(timeout);
    // A line is parsed as JSON; no line within the timeout gives a null value.
    return line ? nlohmann::json::parse(*line) : nlohmann::json();
}

void NotificationBus::invoke(int notification_id, std::string const& key) {
    m_server->write("invoke " + std::to_string(notification_id) + " " + key + "\n");
}

bool NotificationBus::set_capabilities(std::vector<std::string> const& capabilities) {
    std::string command = "capabilities";
    for (auto const& capability : capabilities) {
        command += " " + capability;
    }
    m_server->write(command + "\n");
    // For example {"body", "actions"} sends "capabilities body actions"; only the exact reply
    // "capabilities set" counts as confirmed.
    return m_server->read_line(START_TIMEOUT) == "capabilities set";
}

void NotificationBus::close(int notification_id, int reason) {
    m_server->write("close " + std::to_string(notification_id) + " " + std::to_string(reason) +
                    "\n");
}

} // namespace velmora::testing
