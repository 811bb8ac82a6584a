/*
 * Adapts RegistryLoginItems to the LoginItems interface over the system registry; each call is
 * forwarded unchanged.
 */
#include "platform/login_items.h"

#include "platform/registry_login_items.h"
#include "platform/win32/registry_win32.h"

namespace velmora::platform {
namespace {

// The registry algorithm over the system's registry, which it owns.
class Win32LoginItems final : public LoginItems {
public:
    // m_items receives m_registry, which is declared first and so constructed first; swapping the
    // two field declarations would hand m_items a registry not yet built.
    explicit Win32LoginItems(StartAtLoginEntry entry) : m_items(m_registry, std::move(entry)) {}

    [[nodiscard]] Result<void> enable() override { return m_items.enable(); }
    [[nodiscard]] Result<void> disable() override { return m_items.disable(); }
    [[nodiscard]] Result<bool> is_enabled() override { return m_items.is_enabled(); }

private:
    win32::Win32Registry m_registry;
    RegistryLoginItems m_items;
};

} // namespace

std::unique_ptr<LoginItems> create_login_items(StartAtLoginEntry entry) {
    return std::make_unique<Win32LoginItems>(std::move(entry));
}

} // namespace velmora::platform
