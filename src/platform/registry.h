#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// Win32 status codes by the system's numbers. Any other code the system answers is a value of the
// type as well. The enumerators are not spelt like <windows.h>'s macros (ERROR_ACCESS_DENIED, ...)
// so that a back end may include both.
enum class Win32Status : std::uint32_t {
    Success = 0,                 // ERROR_SUCCESS
    FileNotFound = 2,            // ERROR_FILE_NOT_FOUND
    AccessDenied = 5,            // ERROR_ACCESS_DENIED
    InvalidData = 13,            // ERROR_INVALID_DATA
    NoUnicodeTranslation = 1113, // ERROR_NO_UNICODE_TRANSLATION
};

// Registry value types by the system's numbers; other types are values of the type as well.
enum class RegistryValueType : std::uint32_t {
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3,       // REG_BINARY
    Dword = 4,        // REG_DWORD
};

enum class RegistryRoot { LocalMachine, CurrentUser }; // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER

enum class KeyAccess { Read, Write, ReadWrite }; // KEY_READ, KEY_WRITE, both

template <typename T> using RegistryResult = std::expected<T, Win32Status>;

// The registry as advapi32 offers it: RegOpenKeyExW, RegCreateKeyExW, RegQueryValueExW,
// RegSetValueExW, RegDeleteValueW, RegCloseKey, and FormatMessageW for the texts. Key paths and
// value names are UTF-8; value data are the bytes as stored. Any thread.
class Registry {
public:
    // An open key; valid until close_key.
    struct Key {
        std::uintptr_t handle = 0;
    };
    struct Value {
        RegistryValueType type{};
        std::vector<std::uint8_t> data;
    };

    virtual ~Registry() = default;
    // A missing key answers FileNotFound.
    [[nodiscard]] virtual RegistryResult<Key> open_key(RegistryRoot root, std::string_view path,
                                                       KeyAccess access) = 0;
    // Opens the key, creating it first when it is missing.
    [[nodiscard]] virtual RegistryResult<Key> create_key(RegistryRoot root, std::string_view path,
                                                         KeyAccess access) = 0;
    // A missing value answers FileNotFound.
    [[nodiscard]] virtual RegistryResult<Value> query_value(Key key, std::string_view name) = 0;
    [[nodiscard]] virtual Win32Status set_value(Key key, std::string_view name,
                                                RegistryValueType type,
                                                std::span<std::uint8_t const> data) = 0;
    // A missing value answers FileNotFound.
    [[nodiscard]] virtual Win32Status delete_value(Key key, std::string_view name) = 0;
    virtual void close_key(Key key) = 0;
    // The system's message for the code, without a line end ("Access is denied.").
    virtual std::string message_for(Win32Status status) const = 0;
};

} // namespace velmora::platform
