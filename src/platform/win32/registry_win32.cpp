/*
 * Implements the Registry interface over the Win32 registry calls. Keys cross the interface as an
 * integer that holds the HKEY; handle_of and key_of convert it in each direction. Paths and names
 * arrive as UTF-8 and are widened before each call. Each method hands back the system's status as
 * a Win32Status, either directly or as the unexpected side of a result, and message_for turns that
 * code into the system's text. A key from open_key or create_key stays open until close_key is
 * called on it.
 */
#include "platform/win32/registry_win32.h"

#include "platform/win32/error_win32.h"
#include "platform/win32/text_win32.h"

#include <windows.h>

#include <limits>
#include <utility>

namespace velmora::platform::win32 {
namespace {

HKEY root_key(RegistryRoot root) {
    // Any root other than LocalMachine maps to the current user's hive.
    return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM access_mask(KeyAccess access) {
    switch (access) {
    case KeyAccess::Read:
        return KEY_READ;
    case KeyAccess::Write:
        return KEY_WRITE;
    case KeyAccess::ReadWrite:
        return KEY_READ | KEY_WRITE;
    }
    // Reached only for a value outside the enum's three cases, which then gets read access.
    return KEY_READ;
}

HKEY handle_of(Registry::Key key) {
    return reinterpret_cast<HKEY>(key.handle);
}

Registry::Key key_of(HKEY handle) {
    return Registry::Key{reinterpret_cast<std::uintptr_t>(handle)};
}

Win32Status status_of(LSTATUS status) {
    // LSTATUS is signed; passing through uint32 keeps the bit pattern, so each code carries over
    // as the same unsigned number.
    return static_cast<Win32Status>(static_cast<std::uint32_t>(status));
}

} // namespace

RegistryResult<Registry::Key> Win32Registry::open_key(RegistryRoot root, std::string_view path,
                                                      KeyAccess access) {
    HKEY key = nullptr;
    LSTATUS const status =
        RegOpenKeyExW(root_key(root), to_wide(path).c_str(), 0, access_mask(access), &key);
    if (status != ERROR_SUCCESS) {
        return std::unexpected(status_of(status));
    }
    return key_of(key);
}

RegistryResult<Registry::Key> Win32Registry::create_key(RegistryRoot root, std::string_view path,
                                                        KeyAccess access) {
    HKEY key = nullptr;
    LSTATUS const status =
        RegCreateKeyExW(root_key(root), to_wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        access_mask(access), nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return std::unexpected(status_of(status));
    }
    return key_of(key);
}

RegistryResult<Registry::Value> Win32Registry::query_value(Key key, std::string_view name) {
    std::wstring const wide_name = to_wide(name);
    // The value may grow between asking its size and reading it: ask again until it fits.
    DWORD type = 0;
    DWORD size = 0;
    // This first call passes no buffer, so it only fills in the type and the size.
    LSTATUS status =
        RegQueryValueExW(handle_of(key), wide_name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<std::uint8_t> data;
    // Any other status, such as a missing value, ends the loop at once and is returned.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        // On ERROR_MORE_DATA the size holds the new, larger need, so the next pass grows to it. A
        // zero size leaves the buffer empty and passes null.
        data.resize(size);
        status = RegQueryValueExW(handle_of(key), wide_name.c_str(), nullptr, &type,
                                  data.empty() ? nullptr : data.data(), &size);
        if (status == ERROR_SUCCESS) {
            // Trims the buffer to the bytes actually written, which may be fewer than it holds.
            data.resize(size);
            return Value{static_cast<RegistryValueType>(type), std::move(data)};
        }
    }
    return std::unexpected(status_of(status));
}

Win32Status Win32Registry::set_value(Key key, std::string_view name, RegistryValueType type,
                                     std::span<std::uint8_t const> data) {
    // RegSetValueExW takes the length as a DWORD, so a longer span is refused rather than cut
    // short.
    if (data.size() > std::numeric_limits<DWORD>::max()) {
        return Win32Status{ERROR_INVALID_PARAMETER};
    }
    return status_of(RegSetValueExW(handle_of(key), to_wide(name).c_str(), 0,
                                    std::to_underlying(type), data.data(),
                                    static_cast<DWORD>(data.size())));
}

Win32Status Win32Registry::delete_value(Key key, std::string_view name) {
    return status_of(RegDeleteValueW(handle_of(key), to_wide(name).c_str()));
}

void Win32Registry::close_key(Key key) {
    // Any failure status from the close is dropped.
    RegCloseKey(handle_of(key));
}

std::string Win32Registry::message_for(Win32Status status) const {
    return system_message(std::to_underlying(status));
}

} // namespace velmora::platform::win32
