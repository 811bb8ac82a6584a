/*
 * Declares Win32Registry, the Registry built on the Win32 registry calls. Callers get a key from
 * open_key or create_key, use it in the value calls, and pass it to close_key when done.
 */
#pragma once

#include "platform/registry.h"

namespace velmora::platform::win32 {

// The registry through advapi32. Any thread.
class Win32Registry final : public Registry {
public:
    [[nodiscard]] RegistryResult<Key> open_key(RegistryRoot root, std::string_view path,
                                               KeyAccess access) override;
    [[nodiscard]] RegistryResult<Key> create_key(RegistryRoot root, std::string_view path,
                                                 KeyAccess access) override;
    // A value of zero bytes succeeds with empty data; a missing one fails with the system's
    // status.
    [[nodiscard]] RegistryResult<Value> query_value(Key key, std::string_view name) override;
    [[nodiscard]] Win32Status set_value(Key key, std::string_view name, RegistryValueType type,
                                        std::span<std::uint8_t const> data) override;
    [[nodiscard]] Win32Status delete_value(Key key, std::string_view name) override;
    void close_key(Key key) override;
    // Turns any status into the system's text. It is the only const member because it touches no
    // key.
    std::string message_for(Win32Status status) const override;
};

} // namespace velmora::platform::win32
