/*
 * Turns a notification request into a toast document and shows it through the platform's
 * notification service. build_toast_request clears the application id when the running executable
 * sits in a development build's output folder, so show_toast falls back to POWERSHELL_APP_ID.
 * build_toast_document assembles the toast, visual, binding, audio and actions elements, and
 * show_toast hands that document to the service and then pauses.
 */
#include "plugins/notification/toast.h"

#include "platform/process.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace velmora::plugins::notification {
namespace {

using platform::ToastElement;

// Sound names that map to a plain, non-looping system sound, e.g. "Mail" becomes
// "ms-winsoundevent:Notification.Mail".
constexpr std::array<std::string_view, 4> PLAIN_SOUNDS{"IM", "Mail", "Reminder", "SMS"};
constexpr std::string_view PLAIN_SOUND_PREFIX = "ms-winsoundevent:Notification.";
constexpr std::string_view LOOPING_SOUND_PREFIX = "ms-winsoundevent:Notification.Looping.";

// "Alarm", "Alarm2" to "Alarm10", "Call", "Call2" to "Call10".
bool is_looping_sound(std::string_view name) {
    // No name can start with both bases, so the first base that matches decides. "Call5" skips
    // "Alarm", leaves "5" and is found; "Alarm1" leaves "1", which is not listed, and returns
    // false without trying "Call".
    for (std::string_view const base : {std::string_view("Alarm"), std::string_view("Call")}) {
        if (!name.starts_with(base)) {
            continue;
        }
        auto const number = name.substr(base.size());
        if (number.empty()) {
            return true;
        }
        static constexpr std::array<std::string_view, 9> NUMBERS{"2", "3", "4", "5", "6",
                                                                 "7", "8", "9", "10"};
        return std::ranges::find(NUMBERS, number) != NUMBERS.end();
    }
    return false;
}

// Turns the "/" of the folder constants into the given separator, e.g. "/build/dev/src/" with '\\'
// becomes "\build\dev\src\".
std::string with_separator(std::string_view folder, char separator) {
    std::string text(folder);
    std::ranges::replace(text, '/', separator);
    return text;
}

ToastElement text_element(std::string const& id, std::string const& text) {
    ToastElement element("text");
    element.set_attribute("id", id);
    element.text = text;
    return element;
}

} // namespace

bool runs_from_development_build(std::string_view executable_path, char separator) {
    // Without any separator there is no folder to compare, so such a path never counts as a
    // development build.
    auto const last = executable_path.rfind(separator);
    if (last == std::string_view::npos) {
        return false;
    }
    // Keeps the trailing separator, which the folder constants also end with.
    // "C:\app\build\dev\src\app.exe" gives "C:\app\build\dev\src\" and matches, while a folder
    // named "src2" does not.
    auto const folder = executable_path.substr(0, last + 1);
    return folder.ends_with(with_separator(DEBUG_BUILD_OUTPUT_FOLDER, separator)) ||
           folder.ends_with(with_separator(RELEASE_BUILD_OUTPUT_FOLDER, separator));
}

Result<ToastRequest> build_toast_request(ToastRequest request) {
    auto executable = platform::current_executable_path();
    if (!executable) {
        return std::unexpected(executable.error());
    }
    // Resetting the id makes show_toast use POWERSHELL_APP_ID for this request.
    if (runs_from_development_build(*executable, platform::path_separator())) {
        request.app_id.reset();
    }
    return request;
}

std::optional<ToastElement> audio_element(std::optional<std::string> const& sound) {
    ToastElement audio("audio");
    // Checked first: "Default" yields no audio element at all, so the system's own sound plays. A
    // missing sound or an unknown name falls through to the silent branch instead.
    if (sound && *sound == "Default") {
        return std::nullopt;
    }
    if (sound && std::ranges::find(PLAIN_SOUNDS, *sound) != PLAIN_SOUNDS.end()) {
        audio.set_attribute("src", std::string(PLAIN_SOUND_PREFIX) + *sound);
    } else if (sound && is_looping_sound(*sound)) {
        audio.set_attribute("src", std::string(LOOPING_SOUND_PREFIX) + *sound);
        // Looping sounds also need the loop attribute; plain sounds play once.
        audio.set_attribute("loop", "true");
    } else {
        audio.set_attribute("silent", "true");
    }
    return audio;
}

std::string_view toast_template(std::uint32_t system_major_version) {
    // Strictly above 6: version 10 gets "ToastGeneric", while version 6 gets "ToastText04".
    return system_major_version > 6 ? "ToastGeneric" : "ToastText04";
}

platform::ToastDocument build_toast_document(ToastRequest const& request,
                                             std::uint32_t system_major_version) {
    auto audio = audio_element(request.sound);
    ToastElement toast("toast");
    toast.set_attribute("duration", "short");
    ToastElement visual("visual");
    ToastElement binding("binding");
    binding.set_attribute("template", std::string(toast_template(system_major_version)));
    binding.append_child(text_element("1", request.title));
    // The binding always holds three text elements: the title as id 1, an empty id 2 and the body
    // as id 3.
    binding.append_child(text_element("2", ""));
    binding.append_child(text_element("3", request.body));
    visual.append_child(std::move(binding));
    toast.append_child(std::move(visual));
    // Children follow the order visual, audio, actions; without audio the actions come right after
    // visual.
    if (audio) {
        toast.append_child(std::move(*audio));
    }
    if (!request.buttons.empty()) {
        ToastElement actions("actions");
        for (auto const& button : request.buttons) {
            ToastElement action("action");
            action.set_attribute("content", button.caption);
            // The button's caption is the shown content, and its id becomes the action's
            // arguments.
            action.set_attribute("arguments", button.id);
            actions.append_child(std::move(action));
        }
        toast.append_child(std::move(actions));
    }
    platform::ToastDocument document;
    document.append_child(std::move(toast));
    return document;
}

Result<void> show_toast(ToastRequest const& request, platform::NotificationService& service,
                        platform::ToastResponseHandler on_response) {
    auto const document = build_toast_document(request, service.system_major_version());
    auto shown =
        service.show(document, request.app_id.value_or(POWERSHELL_APP_ID), std::move(on_response));
    // On failure the service's error is returned at once, without the pause.
    if (!shown) {
        return shown;
    }
    // Spaces out the toasts shown one after another from this thread or task.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return {};
}

} // namespace velmora::plugins::notification
