#include "platform/notifications.h"

#include "platform/win32/error_win32.h"

#include <windows.h>

namespace velmora::platform {
namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

// RtlGetVersion, unlike GetVersionExW, tells the truth to programs without a compatibility
// manifest entry.
std::uint32_t read_major_version() {
    HMODULE const ntdll = GetModuleHandleW(L"ntdll.dll");
    auto const get_version =
        ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                    reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!get_version || get_version(&info) != 0) {
        return 0;
    }
    return info.dwMajorVersion;
}

// This build carries no Windows Runtime toast classes, so every toast fails as one whose
// notifier cannot be activated: no toast, and the handler is never called.
class Win32NotificationService final : public NotificationService {
public:
    std::uint32_t system_major_version() const override { return read_major_version(); }

    [[nodiscard]] Result<void> show(ToastDocument const&, std::string const&,
                                    ToastResponseHandler) override {
        return std::unexpected(win32::error_from_hresult(REGDB_E_CLASSNOTREG));
    }
};

} // namespace

std::shared_ptr<NotificationService> create_notification_service() {
    return std::make_shared<Win32NotificationService>();
}

} // namespace velmora::platform
