// The start-at-login commands as a page reaches them: the compiled application's permission
// tables, the bridge's request protocol and the plugin over the desktop's real autostart folders
// (temporary ones), with the plugin's tasks on the application's own task pool.

#include "bridge/bridge_host.h"
#include "config/compiled_app.h"
#include "config/names.h"
#include "config/url.h"
#include "config/workbench_url.h"
#include "plugins/autostart/autostart_plugin.h"
#include "plugins/core/core_plugins.h"
#include "support/app_fixture.h"
#include "support/request_body.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;

// The origin of pages served from the embedded assets; the permission tables let it reach the
// commands.
constexpr char LOCAL_ORIGIN[] = "velmora://localhost";
// The executable path the plugin gets through its callback. Because of its space, the Exec line in
// ENTRY_TEXT quotes it.
constexpr char EXECUTABLE[] = "/opt/Velmora Seat/pellamo-seat";
constexpr char ENTRY_FILE[] = "Velmora坐席工作台.desktop";
// The exact bytes enable must write; tests compare file contents against this text.
constexpr char ENTRY_TEXT[] = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Velmora坐席工作台\n"
                              "Exec=\"/opt/Velmora Seat/pellamo-seat\"\n";

// Sets a variable for the fixture's lifetime and puts the old value back afterwards.
class ScopedVariable {
public:
    // Saves the old value only when one is set, so the destructor can tell an unset variable from
    // an empty one.
    ScopedVariable(char const* name, std::string const& value) : m_name(name) {
        if (char const* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    // Not copyable, so only one object ever restores a given variable.
    ScopedVariable(ScopedVariable const&) = delete;
    ScopedVariable& operator=(ScopedVariable const&) = delete;

private:
    char const* m_name;
    std::optional<std::string> m_old;
};

// The one answer to a request, which may come from a task pool thread.
class AwaitedAnswer {
public:
    // Waits at most 10 seconds and returns an empty optional if nothing came, letting call report
    // a failure instead of hanging. The predicate also covers an answer set before the wait began.
    std::optional<platform::ProtocolResponse> wait() {
        std::unique_lock lock(m_mutex);
        m_answered.wait_for(lock, 10s, [this] { return m_answer.has_value(); });
        return m_answer;
    }
    // Stores the answer under the lock before notifying, so the waiter's predicate sees it.
    void set(platform::ProtocolResponse response) {
        std::lock_guard const lock(m_mutex);
        m_answer = std::move(response);
        m_answered.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::optional<platform::ProtocolResponse> m_answer;
};

// Hands the protocol's response to a shared AwaitedAnswer; sharing keeps the target alive if the
// responder outlives call.
class ForwardingResponder final : public platform::ProtocolResponder {
public:
    explicit ForwardingResponder(std::shared_ptr<AwaitedAnswer> target)
        : m_target(std::move(target)) {}
    void respond(platform::ProtocolResponse response) override {
        m_target->set(std::move(response));
    }

private:
    std::shared_ptr<AwaitedAnswer> m_target;
};

// What the page's fetch gets back: the answer kind of the response header and the body.
struct PageAnswer {
    // The value of the response header, "ok" or "error" in these tests.
    std::string kind;
    std::string body;
    bool operator==(PageAnswer const&) const = default;
    // Lets gtest print both fields when a comparison fails.
    friend std::ostream& operator<<(std::ostream& out, PageAnswer const& answer) {
        return out << answer.kind << ": " << answer.body;
    }
};

// A folder that does not exist yields an empty list rather than an exception, so tests can inspect
// folders never created.
std::vector<std::string> names_in(fs::path const& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder)) {
        for (auto const& item : fs::directory_iterator(folder)) {
            names.push_back(item.path().filename().string());
        }
    }
    return names;
}

// Read in binary so the comparison is byte-exact.
std::string read_text(fs::path const& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string workbench_origin() {
    auto const url = config::Url::parse(config::workbench_url_text());
    auto const port = url->port() ? ":" + std::to_string(*url->port()) : std::string();
    return url->scheme() + "://" + url->host() + port;
}

class AutostartThroughTheBridge : public ::testing::Test {
protected:
    // One BridgeHost serves both as the core plugins' event and channel source and as an
    // extension. The autostart plugin gets an empty argument list and a callback returning
    // EXECUTABLE. After building and ready, the queued loop work is run so the web view that call
    // reads is in place.
    AutostartThroughTheBridge() {
        auto bridge = std::make_shared<bridge::BridgeHost>();
        auto builder = test_builder();
        builder.plugin(std::make_unique<plugins::autostart::AutostartPlugin>(
            std::vector<std::string>{}, [] { return Result<std::string>(EXECUTABLE); }));
        builder.core_plugins(plugins::make_core_plugins(bridge->events(), bridge->channels()));
        builder.extensions(bridge);
        fixture.build(std::move(builder), config::build_compiled_app(config::make_asset_table()));
        fixture.app->ready();
        fixture.desktop.loop->run_queued();
    }

    // Calls "plugin:autostart|<command>" from a page of this origin in window "main".
    PageAnswer call(std::string const& command, std::string const& origin) {
        // The first web view is taken as window "main".
        auto const& protocols = fixture.desktop.web_views.at(0)->options.protocols;
        // The handler registered for the IPC scheme receives the request and a responder.
        auto const ipc = std::ranges::find(protocols, names::IPC_SCHEME,
                                           [](auto const& protocol) { return protocol.first; });
        if (ipc == protocols.end()) {
            ADD_FAILURE() << "window main has no request protocol";
            return {};
        }
        std::string const body = "{}";
        // The command name is percent-encoded in the URI. The headers carry the invoke key, the
        // Origin the permission tables judge, and the callback and error ids.
        platform::ProtocolRequest request{
            .method = "POST",
            .uri = "ipc://localhost/plugin%3Aautostart%7C" + command,
            .headers = {{"Content-Type", "application/json"},
                        {names::INVOKE_KEY_HEADER, fixture.app->invoke_key()},
                        {"Origin", origin},
                        {names::CALLBACK_HEADER, "1"},
                        {names::ERROR_HEADER, "2"}},
            .read_body = body_of(body),
        };
        auto answer = std::make_shared<AwaitedAnswer>();
        // The handler may answer later from a task-pool thread, so the answer is awaited rather
        // than read when the call returns.
        ipc->second(std::move(request), std::make_unique<ForwardingResponder>(answer));
        auto const response = answer->wait();
        if (!response) {
            ADD_FAILURE() << command << " from " << origin << " was not answered";
            return {};
        }
        // Refusals also arrive with status 200; success or failure is told only by the response
        // header.
        EXPECT_EQ(response->status, 200);
        // A placeholder kind makes a missing response header visible in the failure output.
        std::string kind = "<no response header>";
        for (auto const& header : response->headers) {
            if (header.name == names::RESPONSE_HEADER) {
                kind = header.value;
            }
        }
        return {kind, {response->body.begin(), response->body.end()}};
    }

    // The JSON-quoted body a permission refusal returns for this command.
    static PageAnswer refusal(std::string const& command) {
        return {"error", "\"Command plugin:autostart|" + command + " not allowed by ACL\""};
    }

    // Members initialise in order: the temporary tree first, then the paths and variables built
    // from it, then the fixture. Destruction runs in reverse, so the application is gone before
    // the variables are restored and the tree removed.
    TemporaryFolder xdg;
    fs::path const system_folder = xdg.path() / "etc/xdg/autostart";
    // The second system folder, listed after the first in XDG_CONFIG_DIRS.
    fs::path const later_system_folder = xdg.path() / "usr/share/xdg/autostart";
    fs::path const user_folder = xdg.path() / "home/.config/autostart";
    // Before the application, so that its task threads only ever see these.
    ScopedVariable config_dirs{"XDG_CONFIG_DIRS", (xdg.path() / "etc/xdg").string() + ":" +
                                                      (xdg.path() / "usr/share/xdg").string()};
    ScopedVariable config_home{"XDG_CONFIG_HOME", (xdg.path() / "home/.config").string()};
    AppFixture fixture;
};

// A full round trip from one local origin: disabled in an empty tree, one entry after enable, none
// after disable.
TEST_F(AutostartThroughTheBridge, ALocalPageSwitchesTheEntryOnAndOff) {
    EXPECT_EQ(call("is_enabled", LOCAL_ORIGIN), (PageAnswer{"ok", "false"}));

    EXPECT_EQ(call("enable", LOCAL_ORIGIN), (PageAnswer{"ok", "null"}));
    // The folder the test made is writable, so the entry goes to the system folder.
    EXPECT_THAT(names_in(system_folder), ::testing::ElementsAre(ENTRY_FILE));
    EXPECT_EQ(read_text(system_folder / ENTRY_FILE), ENTRY_TEXT);
    EXPECT_THAT(names_in(user_folder), ::testing::IsEmpty());
    EXPECT_EQ(call("is_enabled", LOCAL_ORIGIN), (PageAnswer{"ok", "true"}));

    EXPECT_EQ(call("disable", LOCAL_ORIGIN), (PageAnswer{"ok", "null"}));
    EXPECT_THAT(names_in(system_folder), ::testing::IsEmpty());
    EXPECT_EQ(call("is_enabled", LOCAL_ORIGIN), (PageAnswer{"ok", "false"}));
}

// An entry in a later system folder counts as enabled. A user-folder copy carrying
// X-GNOME-Autostart-enabled=false overrides it to disabled.
TEST_F(AutostartThroughTheBridge, EveryConfigFolderCountsAndTheUsersGnomeSwitchIsKept) {
    // As an installer may leave it, in a later folder of the system's list.
    fs::create_directories(later_system_folder);
    std::ofstream(later_system_folder / ENTRY_FILE, std::ios::binary) << ENTRY_TEXT;
    EXPECT_EQ(call("is_enabled", LOCAL_ORIGIN), (PageAnswer{"ok", "true"}));

    std::string const switched_off = std::string(ENTRY_TEXT) + "X-GNOME-Autostart-enabled=false\n";
    fs::create_directories(user_folder);
    std::ofstream(user_folder / ENTRY_FILE, std::ios::binary) << switched_off;
    EXPECT_EQ(call("is_enabled", LOCAL_ORIGIN), (PageAnswer{"ok", "false"}));

    // disable removes the system copy but leaves the user's file byte for byte, so the state stays
    // disabled.
    EXPECT_EQ(call("disable", LOCAL_ORIGIN), (PageAnswer{"ok", "null"}));
    EXPECT_THAT(names_in(later_system_folder), ::testing::IsEmpty());
    EXPECT_EQ(read_text(user_folder / ENTRY_FILE), switched_off);
    EXPECT_EQ(call("is_enabled", LOCAL_ORIGIN), (PageAnswer{"ok", "false"}));
}

// The workbench origin is refused all three commands by the permission tables.
TEST_F(AutostartThroughTheBridge, TheRemoteWorkbenchIsRefusedAndChangesNothing) {
    auto const remote = workbench_origin();
    for (auto const* command : {"enable", "disable", "is_enabled"}) {
        EXPECT_EQ(call(command, remote), refusal(command));
    }
    // Neither folder exists afterwards, so the refusal comes before the plugin touches the disk.
    EXPECT_FALSE(fs::exists(system_folder));
    EXPECT_FALSE(fs::exists(user_folder));

    // Nor does it take away an entry that a local page made.
    ASSERT_EQ(call("enable", LOCAL_ORIGIN), (PageAnswer{"ok", "null"}));
    EXPECT_EQ(call("disable", remote), refusal("disable"));
    EXPECT_EQ(read_text(system_folder / ENTRY_FILE), ENTRY_TEXT);
    EXPECT_EQ(call("is_enabled", LOCAL_ORIGIN), (PageAnswer{"ok", "true"}));
}

} // namespace
} // namespace velmora::testing
