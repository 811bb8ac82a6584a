#pragma once

#include "platform/login_items.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace velmora::platform {

// Where autostart desktop files live: the system's folders, for every user, most important
// first, and the user's own. A file takes the place of files of the same name in every folder
// after it: the user's comes first, then the system's in their order.
// `system` is never empty.
struct AutostartFolders {
    std::vector<std::filesystem::path> system;
    std::filesystem::path user;
};

// Every absolute folder of XDG_CONFIG_DIRS in its order (else /etc/xdg) and XDG_CONFIG_HOME
// (else ~/.config), each with "autostart" appended. Fails only when no home folder can be found.
// Any thread.
[[nodiscard]] Result<AutostartFolders> autostart_folders_from_environment();

// The entry as an XDG autostart desktop file named after its value name: written into the first
// system folder when the process may write there and into the user's otherwise; removed from
// every folder that lets this process. The most important file of that name decides; one that
// says "Hidden=true" or "X-GNOME-Autostart-enabled=false" is switched off. Files are replaced
// atomically. Any thread.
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
