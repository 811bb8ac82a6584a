#include "platform/notifications.h"

#include <charconv>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libnotify/notify.h>

namespace velmora::platform {
namespace {

// Linux has no version number that the toast rules could use; it is reported as the first
// version whose toasts take the generic template, so that the richer document is built.
constexpr std::uint32_t REPORTED_MAJOR_VERSION = 10;

// The action key of a click on the notification itself; servers do not show its label.
constexpr char DEFAULT_ACTION[] = "default";
// Buttons go to the server under keys of our own, their index after this prefix: a button's id
// may be empty, or "default", which the server would take for a click on the notification.
constexpr std::string_view BUTTON_KEY_PREFIX = "velmora-button-";

// libnotify refuses actions with an empty label.
std::string action_label(std::string const& caption) {
    return caption.empty() ? " " : caption;
}

std::string button_key(std::size_t index) {
    return std::string(BUTTON_KEY_PREFIX) + std::to_string(index);
}

// The index of the button that a key names; nothing for a key that is not a button's.
std::optional<std::size_t> button_index(std::string_view key) {
    if (!key.starts_with(BUTTON_KEY_PREFIX)) {
        return std::nullopt;
    }
    key.remove_prefix(BUTTON_KEY_PREFIX.size());
    std::size_t index = 0;
    auto const [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (error != std::errc() || end != key.data() + key.size()) {
        return std::nullopt;
    }
    return index;
}

struct ToastButton {
    std::string arguments;
    std::string label;
};

// The names of the freedesktop sound theme for the toast's sounds. Looping sounds come numbered
// ("Alarm2" to "Alarm10"); the theme has one sound for each kind.
struct SoundName {
    std::string_view toast;
    char const* theme;
};
constexpr SoundName SOUND_NAMES[] = {
    {"IM", "message-new-instant"},       {"Mail", "message-new-email"},
    {"Reminder", "alarm-clock-elapsed"}, {"SMS", "message-new-instant"},
    {"Alarm", "alarm-clock-elapsed"},    {"Call", "phone-incoming-call"},
};

// The theme's name for an audio element's "src"; nothing for a sound the theme has no name for,
// which leaves the choice to the server.
std::optional<std::string> theme_sound_name(std::string_view source) {
    for (std::string_view const prefix :
         {"ms-winsoundevent:Notification.Looping.", "ms-winsoundevent:Notification."}) {
        if (source.starts_with(prefix)) {
            source.remove_prefix(prefix.size());
            break;
        }
    }
    std::string_view const name = source.substr(0, source.find_last_not_of("0123456789") + 1);
    for (auto const& sound : SOUND_NAMES) {
        if (sound.toast == name) {
            return sound.theme;
        }
    }
    return std::nullopt;
}

// What a freedesktop notification can carry of a toast document.
struct ToastContents {
    std::string summary;
    std::string body;
    std::vector<ToastButton> buttons;
    std::optional<std::string> sound_name;
    bool silent = false;
};

std::string attribute_or_empty(ToastElement const& element, std::string const& name) {
    auto const* value = element.attribute(name);
    return value ? *value : std::string();
}

void read_element(ToastElement const& element, ToastContents& contents) {
    if (element.name == "text") {
        auto const id = attribute_or_empty(element, "id");
        if (id == "1") {
            contents.summary = element.text.value_or("");
        } else if (id == "3") {
            contents.body = element.text.value_or("");
        }
    } else if (element.name == "action") {
        contents.buttons.push_back(
            {attribute_or_empty(element, "arguments"), attribute_or_empty(element, "content")});
    } else if (element.name == "audio") {
        contents.silent = attribute_or_empty(element, "silent") == "true";
        if (auto const* source = element.attribute("src")) {
            contents.sound_name = theme_sound_name(*source);
        }
    }
    for (auto const& child : element.children) {
        read_element(child, contents);
    }
}

ToastContents read_document(ToastDocument const& document) {
    ToastContents contents;
    for (auto const& root : document.roots) {
        read_element(root, contents);
    }
    return contents;
}

// Lives as long as its notification object: the handler goes when the notification does.
struct ShownToast {
    ToastResponseHandler on_response;
    std::vector<ToastButton> buttons;
};

constexpr char SHOWN_TOAST_KEY[] = "velmora-shown-toast";

// A button without arguments counts as a click on the toast, as on Windows. Keys that are not
// ours report nothing.
void on_action(NotifyNotification*, char* action, gpointer data) {
    auto* toast = static_cast<ShownToast*>(data);
    std::string_view const key = action ? action : "";
    if (key == DEFAULT_ACTION) {
        toast->on_response({ToastResponse::Kind::Click, {}});
        return;
    }
    auto const index = button_index(key);
    if (!index || *index >= toast->buttons.size()) {
        return;
    }
    auto const& arguments = toast->buttons[*index].arguments;
    if (arguments.empty()) {
        toast->on_response({ToastResponse::Kind::Click, {}});
    } else {
        toast->on_response({ToastResponse::Kind::ButtonClick, arguments});
    }
}

bool server_reads_body_markup() {
    GList* capabilities = notify_get_server_caps();
    bool found = false;
    for (GList* item = capabilities; item != nullptr; item = item->next) {
        found = found || g_strcmp0(static_cast<char const*>(item->data), "body-markup") == 0;
    }
    g_list_free_full(capabilities, g_free);
    return found;
}

// The body as the server shows it: a server that reads markup gets the markup characters
// escaped, so the text is shown as it was written.
std::string literal_body(std::string const& body) {
    if (body.find_first_of("&<>") == std::string::npos || !server_reads_body_markup()) {
        return body;
    }
    std::string escaped;
    for (char const c : body) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void on_closed(NotifyNotification* notification, gpointer data) {
    static_cast<ShownToast*>(data)->on_response({ToastResponse::Kind::Dismissal, {}});
    // The reference taken when the toast was shown; the emission holds its own until it ends.
    g_object_unref(notification);
}

void add_hints(NotifyNotification* notification, ToastContents const& contents) {
    if (contents.silent) {
        notify_notification_set_hint(notification, "suppress-sound", g_variant_new_boolean(TRUE));
    } else if (contents.sound_name) {
        notify_notification_set_hint(notification, "sound-name",
                                     g_variant_new_string(contents.sound_name->c_str()));
    }
}

Result<void> show_now(ToastContents const& contents, std::string const& app_id,
                      ToastResponseHandler on_response) {
    if (!notify_is_initted() && !notify_init(app_id.c_str())) {
        return make_error("the notification service could not be initialised");
    }
    notify_set_app_name(app_id.c_str());
    NotifyNotification* notification = notify_notification_new(
        contents.summary.c_str(), literal_body(contents.body).c_str(), nullptr);
    auto* toast = new ShownToast{std::move(on_response), contents.buttons};
    g_object_set_data_full(G_OBJECT(notification), SHOWN_TOAST_KEY, toast,
                           [](gpointer data) { delete static_cast<ShownToast*>(data); });
    for (std::size_t index = 0; index < contents.buttons.size(); ++index) {
        notify_notification_add_action(notification, button_key(index).c_str(),
                                       action_label(contents.buttons[index].label).c_str(),
                                       on_action, toast, nullptr);
    }
    notify_notification_add_action(notification, DEFAULT_ACTION, DEFAULT_ACTION, on_action, toast,
                                   nullptr);
    add_hints(notification, contents);
    g_signal_connect(notification, "closed", G_CALLBACK(on_closed), toast);
    GError* error = nullptr;
    if (!notify_notification_show(notification, &error)) {
        std::string message = error ? error->message : "the notification could not be shown";
        g_clear_error(&error);
        g_object_unref(notification);
        return make_error(std::move(message));
    }
    return {};
}

struct ShowJob {
    ToastContents contents;
    std::string app_id;
    ToastResponseHandler on_response;
    std::promise<Result<void>> done;
};

gboolean run_show_job(gpointer data) {
    std::unique_ptr<ShowJob> job(static_cast<ShowJob*>(data));
    job->done.set_value(show_now(job->contents, job->app_id, std::move(job->on_response)));
    return G_SOURCE_REMOVE;
}

// libnotify keeps global state and delivers its signals on the default main context, which the
// shell's GTK loop runs on the first thread. Every call is therefore made there: directly when
// the caller is that thread (or nobody runs the context), else as an idle task that the caller
// waits for. The responses then arrive on that thread.
class LibnotifyService final : public NotificationService {
public:
    std::uint32_t system_major_version() const override { return REPORTED_MAJOR_VERSION; }

    Result<void> show(ToastDocument const& document, std::string const& app_id,
                      ToastResponseHandler on_response) override {
        auto* job = new ShowJob{read_document(document), app_id, std::move(on_response), {}};
        auto result = job->done.get_future();
        g_main_context_invoke(nullptr, run_show_job, job);
        return result.get();
    }
};

} // namespace

std::shared_ptr<NotificationService> create_notification_service() {
    return std::make_shared<LibnotifyService>();
}

} // namespace velmora::platform
