#pragma once

#include "platform/login_items.h"

#include <filesystem>
#include <functional>

namespace velmora::platform {

// Where autostart desktop files live: the system's folder, for every user, and the user's own,
// whose files take the place of system files of the same name.
struct AutostartFolders {
    std::filesystem::path system;
    std::filesystem::path user;
};

// The first absolute folder of XDG_CONFIG_DIRS (else /etc/xdg) and XDG_CONFIG_HOME (else
// ~/.config), each with "autostart" appended. Fails only when no home folder can be found.
// Any thread.
[[nodiscard]] Result<AutostartFolders> autostart_folders_from_environment();

// The entry as an XDG autostart desktop file named after its value name: written into the system
// folder when the process may write there and into the user's otherwise; removed from both. A
// user file "Hidden=true" switches a system file off. Files are replaced atomically. Any thread.
class XdgLoginItems final : public LoginItems {
public:
    using FolderSource = std::function<Result<AutostartFolders>()>;

    XdgLoginItems(StartAtLoginEntry entry, FolderSource folders);

    [[nodiscard]] Result<void> enable() override;
    [[nodiscard]] Result<void> disable() override;
    [[nodiscard]] Result<bool> is_enabled() override;

private:
    std::filesystem::path file_name() const;

    StartAtLoginEntry m_entry;
    FolderSource m_folders;
};

} // namespace velmora::platform
