#pragma once

#include "platform/error.h"
#include "platform/notifications.h"
#include "platform/toast_document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::plugins::notification {

// Windows PowerShell's application id, under which development builds show their toasts.
inline constexpr char POWERSHELL_APP_ID[] =
    "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe";

// The folders of the build tree that hold development builds' executables (our CMake presets put
// them in build/<preset>/src/). "/" stands for the platform's path separator.
inline constexpr std::string_view DEBUG_BUILD_OUTPUT_FOLDER = "/build/dev/src/";
inline constexpr std::string_view RELEASE_BUILD_OUTPUT_FOLDER = "/build/release/src/";

struct ToastButton {
    std::string id;
    std::string caption;
    bool operator==(ToastButton const&) const = default;
};

struct ToastRequest {
    // None: the toast uses POWERSHELL_APP_ID.
    std::optional<std::string> app_id;
    std::string title;
    std::string body;
    std::optional<std::string> sound;
    std::vector<ToastButton> buttons;
};

// True when the executable's folder path ends with one of the two output folders above
// (case-sensitive, with the given separator).
bool runs_from_development_build(std::string_view executable_path, char separator);

// Applies the application-id rule to a request that carries the application's identifier. The
// error is the system's, when the running executable's path cannot be determined.
[[nodiscard]] Result<ToastRequest> build_toast_request(ToastRequest request);

// The "audio" element for a sound name; nothing for "Default" (the system's own sound).
std::optional<platform::ToastElement> audio_element(std::optional<std::string> const& sound);

// "ToastGeneric" above major version 6, else "ToastText04".
std::string_view toast_template(std::uint32_t system_major_version);

// The toast document, built element by element.
platform::ToastDocument build_toast_document(ToastRequest const& request,
                                             std::uint32_t system_major_version);

// Builds and shows the toast, then pauses 10 ms. The error is the service's.
[[nodiscard]] Result<void> show_toast(ToastRequest const& request,
                                      platform::NotificationService& service,
                                      platform::ToastResponseHandler on_response);

} // namespace velmora::plugins::notification
