#pragma once

#include "platform/login_items.h"
#include "platform/registry.h"

#include <cstdint>
#include <string>

namespace velmora::platform {

inline constexpr char RUN_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char STARTUP_APPROVED_RUN_KEY[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The entry as a string value under a "Run" key and Explorer's switch for it under the matching
// "StartupApproved" key: written under HKEY_LOCAL_MACHINE when the process may write there and
// under HKEY_CURRENT_USER otherwise; read and deleted under both. Takes no lock: concurrent calls
// may interleave their registry steps. Any thread.
class RegistryLoginItems final : public LoginItems {
public:
    // The registry must outlive the store.
    RegistryLoginItems(Registry& registry, StartAtLoginEntry entry);

    [[nodiscard]] Result<void> enable() override;
    [[nodiscard]] Result<void> disable() override;
    [[nodiscard]] Result<bool> is_enabled() override;

private:
    Win32Status write_at(RegistryRoot root);
    Win32Status delete_at(RegistryRoot root);
    RegistryResult<bool> run_value_present(RegistryRoot root);
    RegistryResult<bool> startup_approved_allows(RegistryRoot root);
    Error error_for(Win32Status status) const;

    Registry& m_registry;
    StartAtLoginEntry m_entry;
};

// The Run value's text: the path in double quotes, so that Windows cannot take a prefix of a path
// with blanks for the program, then one blank and the arguments joined by blanks.
std::string run_value_text(StartAtLoginEntry const& entry);

// HRESULT_FROM_WIN32 as the signed number that error texts show.
std::int32_t hresult_from_win32(Win32Status status);

} // namespace velmora::platform
