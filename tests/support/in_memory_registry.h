#pragma once

#include "platform/registry.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace velmora::testing {

// A registry in memory that answers as Windows does: missing keys and values answer
// FileNotFound, a key opened without the right access answers AccessDenied, and a root can refuse
// every write, as HKEY_LOCAL_MACHINE does for a process that is not elevated. Thread-safe.
class InMemoryRegistry final : public platform::Registry {
public:
    [[nodiscard]] platform::RegistryResult<Key> open_key(platform::RegistryRoot root,
                                                         std::string_view path,
                                                         platform::KeyAccess access) override;
    [[nodiscard]] platform::RegistryResult<Key> create_key(platform::RegistryRoot root,
                                                           std::string_view path,
                                                           platform::KeyAccess access) override;
    [[nodiscard]] platform::RegistryResult<Value> query_value(Key key,
                                                              std::string_view name) override;
    [[nodiscard]] platform::Win32Status set_value(Key key, std::string_view name,
                                                  platform::RegistryValueType type,
                                                  std::span<std::uint8_t const> data) override;
    [[nodiscard]] platform::Win32Status delete_value(Key key, std::string_view name) override;
    void close_key(Key key) override;
    std::string message_for(platform::Win32Status status) const override;

    // Opening a key of this root for writing answers AccessDenied from now on.
    void refuse_writes(platform::RegistryRoot root);
    void add_key(platform::RegistryRoot root, std::string const& path);
    void put_value(platform::RegistryRoot root, std::string const& path, std::string const& name,
                   Value value);
    bool has_key(platform::RegistryRoot root, std::string const& path) const;
    std::optional<Value> value(platform::RegistryRoot root, std::string const& path,
                               std::string const& name) const;
    std::size_t open_key_count() const;

private:
    using KeyName = std::tuple<platform::RegistryRoot, std::string>;
    struct OpenKey {
        KeyName name;
        platform::KeyAccess access;
    };

    platform::RegistryResult<Key> open_locked(KeyName name, platform::KeyAccess access);
    platform::RegistryResult<OpenKey> find_locked(Key key, platform::KeyAccess needed) const;

    mutable std::mutex m_mutex;
    std::map<KeyName, std::map<std::string, Value>> m_keys;
    std::set<platform::RegistryRoot> m_refusing_writes;
    std::map<std::uintptr_t, OpenKey> m_open;
    std::uintptr_t m_next_handle = 1;
};

} // namespace velmora::testing
