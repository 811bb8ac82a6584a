#include "platform/win32/known_folder_win32.h"

#include "platform/win32/error_win32.h"

namespace velmora::platform::win32 {

Result<std::filesystem::path> known_folder_path(KNOWNFOLDERID const& id) {
    wchar_t* folder = nullptr;
    HRESULT const result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder);
    // The folder text is the caller's to free, also on failure.
    std::filesystem::path path =
        SUCCEEDED(result) ? std::filesystem::path(folder) : std::filesystem::path();
    CoTaskMemFree(folder);
    if (FAILED(result)) {
        return std::unexpected(error_from_hresult(result));
    }
    return path;
}

} // namespace velmora::platform::win32
