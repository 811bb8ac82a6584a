#include "platform/user_folders.h"

#include "platform/win32/error_win32.h"
#include "platform/win32/known_folder_win32.h"

#include <optional>
#include <shlobj.h>
#include <windows.h>

namespace velmora::platform {
namespace {

// The known folder behind each user folder; Windows names no executable or runtime folder, and
// the temporary folder comes from the environment instead.
std::optional<KNOWNFOLDERID> known_folder(UserFolder folder) {
    switch (folder) {
    case UserFolder::Audio:
        return FOLDERID_Music;
    case UserFolder::Cache:
    case UserFolder::LocalData:
        return FOLDERID_LocalAppData;
    case UserFolder::Config:
    case UserFolder::Data:
        return FOLDERID_RoamingAppData;
    case UserFolder::Document:
        return FOLDERID_Documents;
    case UserFolder::Download:
        return FOLDERID_Downloads;
    case UserFolder::Picture:
        return FOLDERID_Pictures;
    case UserFolder::Public:
        return FOLDERID_Public;
    case UserFolder::Video:
        return FOLDERID_Videos;
    case UserFolder::Desktop:
        return FOLDERID_Desktop;
    case UserFolder::Font:
        return FOLDERID_Fonts;
    case UserFolder::Home:
        return FOLDERID_Profile;
    case UserFolder::Template:
        return FOLDERID_Templates;
    case UserFolder::Executable:
    case UserFolder::Runtime:
    case UserFolder::Temp:
        break;
    }
    return std::nullopt;
}

Result<std::filesystem::path> temp_folder() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD const length = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
    if (length == 0 || length >= std::size(buffer)) {
        return std::unexpected(win32::last_error());
    }
    // The system's answer ends with a separator, which a folder's path does not keep.
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
}

} // namespace

Result<std::filesystem::path> user_folder(UserFolder folder) {
    if (folder == UserFolder::Temp) {
        return temp_folder();
    }
    if (auto const id = known_folder(folder)) {
        return win32::known_folder_path(*id);
    }
    return make_error("Windows has no such folder");
}

} // namespace velmora::platform
