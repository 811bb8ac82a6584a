/*
 * Emulates the registry in memory: keys are stored by root and path with their named values, and a
 * handle table maps each open handle to its key and access. Opening or creating a key adds a
 * handle, value calls resolve the handle and check its access, and close_key removes it. A root on
 * the refusing list turns any write-capable open into AccessDenied. The test helpers seed and
 * inspect keys directly, bypassing handles and access checks.
 */
#include "support/in_memory_registry.h"

namespace velmora::testing {

using platform::KeyAccess;
using platform::RegistryResult;
using platform::RegistryRoot;
using platform::Win32Status;

namespace {

bool allows(KeyAccess granted, KeyAccess needed) {
    // ReadWrite covers both needs; otherwise the access must match exactly, so a Write handle
    // cannot query and a Read handle cannot set.
    return granted == KeyAccess::ReadWrite || granted == needed;
}

bool writes(KeyAccess access) {
    // Anything but Read counts as writing, so ReadWrite opens are refused too on a refusing root.
    return access != KeyAccess::Read;
}

} // namespace

RegistryResult<InMemoryRegistry::Key>
InMemoryRegistry::open_key(RegistryRoot root, std::string_view path, KeyAccess access) {
    std::lock_guard const lock(m_mutex);
    KeyName name{root, std::string(path)};
    // Opening never creates: a missing key answers FileNotFound before access is considered.
    if (!m_keys.contains(name)) {
        return std::unexpected(Win32Status::FileNotFound);
    }
    return open_locked(std::move(name), access);
}

RegistryResult<InMemoryRegistry::Key>
InMemoryRegistry::create_key(RegistryRoot root, std::string_view path, KeyAccess access) {
    std::lock_guard const lock(m_mutex);
    KeyName name{root, std::string(path)};
    // Checked before the key is made, so a refusing root gains no key even when only Read access
    // is asked for.
    if (m_refusing_writes.contains(root)) {
        return std::unexpected(Win32Status::AccessDenied);
    }
    // Creates the key with no values when absent and leaves an existing one as it is.
    m_keys[name];
    return open_locked(std::move(name), access);
}

RegistryResult<InMemoryRegistry::Value> InMemoryRegistry::query_value(Key key,
                                                                      std::string_view name) {
    std::lock_guard const lock(m_mutex);
    auto const open = find_locked(key, KeyAccess::Read);
    if (!open) {
        return std::unexpected(open.error());
    }
    // Cannot miss, since nothing here removes keys once made.
    auto const& values = m_keys.at(open->name);
    auto const found = values.find(std::string(name));
    if (found == values.end()) {
        return std::unexpected(Win32Status::FileNotFound);
    }
    return found->second;
}

Win32Status InMemoryRegistry::set_value(Key key, std::string_view name,
                                        platform::RegistryValueType type,
                                        std::span<std::uint8_t const> data) {
    std::lock_guard const lock(m_mutex);
    auto const open = find_locked(key, KeyAccess::Write);
    if (!open) {
        return open.error();
    }
    // Replaces any earlier value of the same name, type included.
    m_keys.at(open->name)[std::string(name)] = Value{type, {data.begin(), data.end()}};
    return Win32Status::Success;
}

Win32Status InMemoryRegistry::delete_value(Key key, std::string_view name) {
    std::lock_guard const lock(m_mutex);
    auto const open = find_locked(key, KeyAccess::Write);
    if (!open) {
        return open.error();
    }
    // erase counts zero when the name is absent, which answers FileNotFound.
    return m_keys.at(open->name).erase(std::string(name)) == 0 ? Win32Status::FileNotFound
                                                               : Win32Status::Success;
}

void InMemoryRegistry::close_key(Key key) {
    std::lock_guard const lock(m_mutex);
    // Closing an unknown or already closed handle is ignored.
    m_open.erase(key.handle);
}

std::string InMemoryRegistry::message_for(Win32Status status) const {
    switch (status) {
    case Win32Status::Success:
        return "The operation completed successfully.";
    case Win32Status::FileNotFound:
        return "The system cannot find the file specified.";
    case Win32Status::AccessDenied:
        return "Access is denied.";
    case Win32Status::InvalidData:
        return "The data is invalid.";
    case Win32Status::NoUnicodeTranslation:
        return "No mapping for the Unicode character exists in the target multi-byte code page.";
    }
    // Reached for a status not named above, whose number is then printed in decimal.
    return "Unknown error " + std::to_string(static_cast<std::uint32_t>(status)) + ".";
}

void InMemoryRegistry::refuse_writes(RegistryRoot root) {
    std::lock_guard const lock(m_mutex);
    m_refusing_writes.insert(root);
}

void InMemoryRegistry::add_key(RegistryRoot root, std::string const& path) {
    std::lock_guard const lock(m_mutex);
    m_keys[{root, path}];
}

void InMemoryRegistry::put_value(RegistryRoot root, std::string const& path,
                                 std::string const& name, Value value) {
    std::lock_guard const lock(m_mutex);
    m_keys[{root, path}][name] = std::move(value);
}

bool InMemoryRegistry::has_key(RegistryRoot root, std::string const& path) const {
    std::lock_guard const lock(m_mutex);
    return m_keys.contains({root, path});
}

std::optional<InMemoryRegistry::Value>
InMemoryRegistry::value(RegistryRoot root, std::string const& path, std::string const& name) const {
    std::lock_guard const lock(m_mutex);
    auto const key = m_keys.find({root, path});
    if (key == m_keys.end()) {
        return std::nullopt;
    }
    auto const found = key->second.find(name);
    if (found == key->second.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::size_t InMemoryRegistry::open_key_count() const {
    std::lock_guard const lock(m_mutex);
    return m_open.size();
}

RegistryResult<InMemoryRegistry::Key> InMemoryRegistry::open_locked(KeyName name,
                                                                    KeyAccess access) {
    // Applies to open_key as well as create_key, so open_key refuses write access on a refusing
    // root but still allows Read.
    if (writes(access) && m_refusing_writes.contains(std::get<RegistryRoot>(name))) {
        return std::unexpected(Win32Status::AccessDenied);
    }
    // Handles start at 1 and only grow, so a closed handle is never handed out again and stays
    // invalid.
    auto const handle = m_next_handle++;
    m_open.emplace(handle, OpenKey{std::move(name), access});
    return Key{handle};
}

RegistryResult<InMemoryRegistry::OpenKey> InMemoryRegistry::find_locked(Key key,
                                                                        KeyAccess needed) const {
    auto const open = m_open.find(key.handle);
    if (open == m_open.end()) {
        return std::unexpected(Win32Status{6}); // ERROR_INVALID_HANDLE
    }
    if (!allows(open->second.access, needed)) {
        return std::unexpected(Win32Status::AccessDenied);
    }
    return open->second;
}

} // namespace velmora::testing
