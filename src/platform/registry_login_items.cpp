/*
 * Keeps the start-at-login entry in the Windows registry through the Registry interface. enable
 * writes the Run string value (quoted path and arguments as UTF-16LE) under the machine root,
 * moving to the user root only on AccessDenied, then sets Explorer's StartupApproved switch to on
 * where that key already exists. disable deletes the Run value under both roots, treating a
 * missing key or value as success. is_enabled looks for a valid Run value under the machine root,
 * then the user root, and then requires that neither root's StartupApproved value marks the entry
 * as switched off. Each opened key is closed by a ScopedKey when its step ends, and each failing
 * status becomes an Error carrying the system's message and the HRESULT number.
 */
#include "platform/registry_login_items.h"

#include "platform/utf16.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora::platform {
namespace {

// Explorer's "switched on" mark: a leading 2 and no time of switching off.
constexpr std::array<std::uint8_t, 12> STARTUP_APPROVED_ON{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Explorer keeps the time a program was switched off in the last eight bytes.
constexpr std::size_t SWITCHED_OFF_TIME_SIZE = 8;

// Closes an open key when the step that needed it ends.
class ScopedKey {
public:
    ScopedKey(Registry& registry, Registry::Key key) : m_registry(registry), m_key(key) {}
    // Copying is deleted and no move is declared, so each key is closed exactly once, by the one
    // ScopedKey that holds it.
    ScopedKey(ScopedKey const&) = delete;
    ScopedKey& operator=(ScopedKey const&) = delete;
    ~ScopedKey() { m_registry.close_key(m_key); }
    Registry::Key get() const { return m_key; }

private:
    Registry& m_registry;
    Registry::Key m_key;
};

bool is_string_type(RegistryValueType type) {
    return type == RegistryValueType::String || type == RegistryValueType::ExpandString;
}

// Stored string data normally ends in one or more NUL units, which are stripped so that only the
// text itself is judged. For example, the bytes 41 00 00 00 become the units "A\0", then "A",
// which is valid. A lone low surrogate or an unpaired high one makes it invalid.
bool is_valid_string_data(std::span<std::uint8_t const> data) {
    auto units = utf16_units(data);
    while (!units.empty() && units.back() == u'\0') {
        units.pop_back();
    }
    return utf8_from_utf16(units).has_value();
}

} // namespace

RegistryLoginItems::RegistryLoginItems(Registry& registry, StartAtLoginEntry entry)
    : m_registry(registry), m_entry(std::move(entry)) {
}

// AccessDenied from either step of the machine write, the Run value or the switch, sends the write
// to the user root. Any other failure is returned without trying the user root.
Result<void> RegistryLoginItems::enable() {
    auto status = write_at(RegistryRoot::LocalMachine);
    if (status == Win32Status::AccessDenied) {
        status = write_at(RegistryRoot::CurrentUser);
    }
    if (status != Win32Status::Success) {
        return std::unexpected(error_for(status));
    }
    return {};
}

// AccessDenied under the machine root is passed over so that a user-level entry can still be
// removed. Any other machine failure returns before the user root is touched. StartupApproved
// values are left as they are.
Result<void> RegistryLoginItems::disable() {
    auto const machine = delete_at(RegistryRoot::LocalMachine);
    if (machine != Win32Status::Success && machine != Win32Status::AccessDenied) {
        return std::unexpected(error_for(machine));
    }
    auto const user = delete_at(RegistryRoot::CurrentUser);
    if (user != Win32Status::Success) {
        return std::unexpected(error_for(user));
    }
    return {};
}

// The user root is consulted only when the machine root reports no value. A lookup error is
// reported rather than read as absent. Both StartupApproved keys are then checked whichever root
// holds the Run value, so a switched-off mark under either one gives false.
Result<bool> RegistryLoginItems::is_enabled() {
    auto present = run_value_present(RegistryRoot::LocalMachine);
    if (present && !*present) {
        present = run_value_present(RegistryRoot::CurrentUser);
    }
    if (!present) {
        return std::unexpected(error_for(present.error()));
    }
    if (!*present) {
        return false;
    }
    for (auto const root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
        auto const allows = startup_approved_allows(root);
        if (!allows) {
            return std::unexpected(error_for(allows.error()));
        }
        if (!*allows) {
            return false;
        }
    }
    return true;
}

Win32Status RegistryLoginItems::write_at(RegistryRoot root) {
    // The Run key is created when it is missing, and the value is written as REG_SZ with its
    // terminating NUL. A failure here returns before the switch is touched.
    auto run = m_registry.create_key(root, RUN_KEY, KeyAccess::ReadWrite);
    if (!run) {
        return run.error();
    }
    {
        ScopedKey const key(m_registry, *run);
        auto const data = utf16le_with_nul(run_value_text(m_entry));
        auto const status =
            m_registry.set_value(key.get(), m_entry.value_name, RegistryValueType::String, data);
        if (status != Win32Status::Success) {
            return status;
        }
    }
    // Only an existing switch is set: the key is Explorer's to create.
    auto approved = m_registry.open_key(root, STARTUP_APPROVED_RUN_KEY, KeyAccess::Write);
    if (!approved) {
        return approved.error() == Win32Status::FileNotFound ? Win32Status::Success
                                                             : approved.error();
    }
    // set_value writes the on mark whether or not the switch value already exists under the key,
    // replacing any switched-off time.
    ScopedKey const key(m_registry, *approved);
    return m_registry.set_value(key.get(), m_entry.value_name, RegistryValueType::Binary,
                                STARTUP_APPROVED_ON);
}

// A missing key or value counts as success, so disabling an entry that is not there, or disabling
// twice, succeeds.
Win32Status RegistryLoginItems::delete_at(RegistryRoot root) {
    auto run = m_registry.open_key(root, RUN_KEY, KeyAccess::Write);
    if (!run) {
        return run.error() == Win32Status::FileNotFound ? Win32Status::Success : run.error();
    }
    ScopedKey const key(m_registry, *run);
    auto const status = m_registry.delete_value(key.get(), m_entry.value_name);
    return status == Win32Status::FileNotFound ? Win32Status::Success : status;
}

RegistryResult<bool> RegistryLoginItems::run_value_present(RegistryRoot root) {
    auto run = m_registry.open_key(root, RUN_KEY, KeyAccess::Read);
    if (!run) {
        if (run.error() == Win32Status::FileNotFound) {
            return false;
        }
        return std::unexpected(run.error());
    }
    ScopedKey const key(m_registry, *run);
    auto const value = m_registry.query_value(key.get(), m_entry.value_name);
    if (!value) {
        if (value.error() == Win32Status::FileNotFound) {
            return false;
        }
        return std::unexpected(value.error());
    }
    // A value of the right name but a non-string type, or text with an unpaired surrogate, is an
    // error rather than "absent".
    if (!is_string_type(value->type)) {
        return std::unexpected(Win32Status::InvalidData);
    }
    if (!is_valid_string_data(value->data)) {
        return std::unexpected(Win32Status::NoUnicodeTranslation);
    }
    return true;
}

// No key, no value, or data shorter than eight bytes all count as allowed. Otherwise the entry is
// allowed only when the last eight bytes are zero, whatever the first byte is. STARTUP_APPROVED_ON
// passes this check, while a value with any nonzero byte in its time gives false.
RegistryResult<bool> RegistryLoginItems::startup_approved_allows(RegistryRoot root) {
    auto approved = m_registry.open_key(root, STARTUP_APPROVED_RUN_KEY, KeyAccess::Read);
    if (!approved) {
        if (approved.error() == Win32Status::FileNotFound) {
            return true;
        }
        return std::unexpected(approved.error());
    }
    ScopedKey const key(m_registry, *approved);
    auto const value = m_registry.query_value(key.get(), m_entry.value_name);
    if (!value) {
        if (value.error() == Win32Status::FileNotFound) {
            return true;
        }
        return std::unexpected(value.error());
    }
    auto const& data = value->data;
    if (data.size() < SWITCHED_OFF_TIME_SIZE) {
        return true;
    }
    return std::all_of(data.end() - SWITCHED_OFF_TIME_SIZE, data.end(),
                       [](std::uint8_t byte) { return byte == 0; });
}

// For example, AccessDenied becomes "Access is denied. (os error -2147024891)", that number being
// 0x80070005 read as signed.
Error RegistryLoginItems::error_for(Win32Status status) const {
    return Error{m_registry.message_for(status) + " (os error " +
                 std::to_string(hresult_from_win32(status)) + ")"};
}

// The arguments are appended as they are, without quoting. With a path of C:\A b\app.exe and the
// arguments {"--hidden"}, the text is "C:\A b\app.exe" --hidden, the path in quotes. With no
// arguments, the text ends in the blank after the closing quote.
std::string run_value_text(StartAtLoginEntry const& entry) {
    std::string text = "\"" + entry.executable_path + "\" ";
    for (std::size_t i = 0; i < entry.launch_arguments.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += entry.launch_arguments[i];
    }
    return text;
}

// Zero stays zero. Any other code keeps its low 16 bits under facility 7 with the failure bit set:
// FileNotFound (2) gives 0x80070002, or -2147024894. Any bits above the low 16 are dropped.
std::int32_t hresult_from_win32(Win32Status status) {
    auto const code = static_cast<std::uint32_t>(status);
    if (code == 0) {
        return 0;
    }
    return static_cast<std::int32_t>((code & 0xFFFF) | 0x80070000u);
}

} // namespace velmora::platform
