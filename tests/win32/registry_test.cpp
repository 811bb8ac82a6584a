// The registry seam and the start-at-login algorithm against Wine's real registry. Wine lets
// every process write HKEY_LOCAL_MACHINE, so the refusal that sends the entry to the user's key
// is made with a read-only security descriptor on the machine's Run key.

#include "platform/login_items.h"
#include "platform/registry_login_items.h"
#include "platform/win32/registry_win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace velmora::platform {
namespace {

using ::testing::EndsWith;
using Bytes = std::vector<std::uint8_t>;

// Lies under HKEY_CURRENT_USER. The first test removes the whole Velmora Tests tree when it ends.
constexpr char TEST_KEY[] = "Software\\Velmora Tests\\Registry";
constexpr wchar_t RUN_KEY_WIDE[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t APPROVED_KEY_WIDE[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// The same name as VALUE_NAME, written in UTF-16 escapes for the raw advapi32 calls. If the two
// differ, the raw reads look at another value.
constexpr wchar_t VALUE_NAME_WIDE[] = L"Velmora\u5750\u5e2d\u5de5\u4f5c\u53f0 test";
constexpr char VALUE_NAME[] = "Velmora坐席工作台 test";
// The path has a space and non-ASCII characters, so the Run text must quote it and carry it in
// UTF-16.
constexpr char EXECUTABLE[] = "C:\\Program Files\\Velmora 坐席\\pellamo-seat.exe";

// APPROVED_ON is what enable must leave in the user's StartupApproved value. APPROVED_OFF is only
// ever written by the test, and enable under the machine's key must leave it unchanged.
Bytes const APPROVED_ON{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
Bytes const APPROVED_OFF{3, 0, 0, 0, 0x10, 0x2A, 0x4B, 0x77, 0x1E, 0x3D, 0xDA, 0x01};

// A value read straight through advapi32, beside the code under test.
struct RawValue {
    DWORD type = 0;
    Bytes data;
};

// The first call passes no buffer and only learns the size. The second fills a buffer of that
// size. RRF_NOEXPAND keeps expandable strings as they are stored.
std::optional<RawValue> read_raw(HKEY root, wchar_t const* key, wchar_t const* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    RawValue value{type, Bytes(size)};
    if (RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, value.data.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call may report fewer bytes than the first, so the data is cut to that count.
    value.data.resize(size);
    return value;
}

// An ASSERT in a void helper returns from the helper only. The calling test carries on after the
// failure is recorded.
void write_raw(HKEY root, wchar_t const* key, DWORD type, Bytes const& data) {
    ASSERT_EQ(RegSetKeyValueW(root, key, VALUE_NAME_WIDE, type, data.data(),
                              static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

// The result is ignored: a value that is already missing is what clear wants anyway.
void delete_raw(HKEY root, wchar_t const* key) {
    RegDeleteKeyValueW(root, key, VALUE_NAME_WIDE);
}

// Each wchar_t becomes two bytes, low byte first, followed by a two-byte terminator. For example,
// L"A" becomes 41 00 00 00.
Bytes utf16le_with_nul(std::wstring_view text) {
    Bytes bytes;
    for (wchar_t const unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

TEST(Win32Registry, WritesReadsAndDeletesValuesUnderCurrentUser) {
    win32::Win32Registry registry;
    auto key = registry.create_key(RegistryRoot::CurrentUser, TEST_KEY, KeyAccess::ReadWrite);
    ASSERT_TRUE(key);
    Bytes const text = utf16le_with_nul(L"\u5750\u5e2d");
    Bytes const binary{0, 1, 2, 255};
    // A value of 100000 bytes, so a read that stops at some small fixed buffer would fail the
    // comparison.
    Bytes large(100000, 0x5A);
    EXPECT_EQ(registry.set_value(*key, "text", RegistryValueType::String, text),
              Win32Status::Success);
    EXPECT_EQ(registry.set_value(*key, "binary", RegistryValueType::Binary, binary),
              Win32Status::Success);
    EXPECT_EQ(registry.set_value(*key, "large", RegistryValueType::Binary, large),
              Win32Status::Success);
    // The empty name is the key's default value, set here with zero bytes of data.
    EXPECT_EQ(registry.set_value(*key, "", RegistryValueType::Binary, {}), Win32Status::Success);

    for (auto const& [name, type, data] :
         std::vector<std::tuple<std::string, RegistryValueType, Bytes>>{
             {"text", RegistryValueType::String, text},
             {"binary", RegistryValueType::Binary, binary},
             {"large", RegistryValueType::Binary, large},
             {"", RegistryValueType::Binary, {}}}) {
        auto const value = registry.query_value(*key, name);
        ASSERT_TRUE(value) << name;
        EXPECT_EQ(value->type, type) << name;
        EXPECT_EQ(value->data, data) << name;
    }

    EXPECT_EQ(registry.delete_value(*key, "text"), Win32Status::Success);
    // Once deleted, the value reads as FileNotFound, and a second delete reports the same status.
    EXPECT_EQ(registry.query_value(*key, "text").error(), Win32Status::FileNotFound);
    EXPECT_EQ(registry.delete_value(*key, "text"), Win32Status::FileNotFound);
    registry.close_key(*key);
    // Removes the whole test tree so that no value outlives this test.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velmora Tests");
}

TEST(Win32Registry, AMissingKeyIsNotFoundAndCodesHaveTheSystemsMessage) {
    win32::Win32Registry registry;
    EXPECT_EQ(
        registry
            .open_key(RegistryRoot::CurrentUser, "Software\\Velmora Tests\\None", KeyAccess::Read)
            .error(),
        Win32Status::FileNotFound);
    // message_for must give the system's text with FormatMessage's trailing line break removed.
    EXPECT_FALSE(registry.message_for(Win32Status::AccessDenied).empty());
    EXPECT_NE(registry.message_for(Win32Status::AccessDenied).back(), '\n');
}

// HKEY_LOCAL_MACHINE's Run key made read-only for everyone while the test runs.
class ReadOnlyMachineRunKey {
public:
    ReadOnlyMachineRunKey() {
        HKEY key = nullptr;
        // Only READ_CONTROL and WRITE_DAC are requested: enough to save the key's DACL and replace
        // it.
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, RUN_KEY_WIDE, 0, nullptr, 0,
                                  READ_CONTROL | WRITE_DAC, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        m_key = key;
        DWORD size = 0;
        // The first call passes no buffer and only reports the size the descriptor needs.
        RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, nullptr, &size);
        m_saved.resize(size);
        EXPECT_EQ(RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_saved.data(), &size),
                  ERROR_SUCCESS);
        PSECURITY_DESCRIPTOR read_only = nullptr;
        // The descriptor has one allow entry, key read, for Everyone. Any open of the key for
        // writing is then denied.
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;;KR;;;WD)", SDDL_REVISION_1, &read_only, nullptr));
        EXPECT_EQ(RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, read_only), ERROR_SUCCESS);
        LocalFree(read_only);
    }
    // Puts the saved DACL back before closing, so the machine's Run key is writable again for
    // later tests.
    ~ReadOnlyMachineRunKey() {
        RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_saved.data());
        RegCloseKey(m_key);
    }

private:
    HKEY m_key = nullptr;
    Bytes m_saved;
};

class LoginItemsOnWine : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // Removes the test value from both Run keys and both StartupApproved keys under both roots,
    // before and after each test, so no test sees an entry left by another.
    static void clear() {
        for (HKEY const root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            delete_raw(root, RUN_KEY_WIDE);
            delete_raw(root, APPROVED_KEY_WIDE);
        }
    }

    // Each test gets its own items for this name and program with one argument. expected_run_text
    // is the quoted program followed by that argument.
    std::unique_ptr<LoginItems> items =
        create_login_items({VALUE_NAME, EXECUTABLE, {"--minimised"}});
    Bytes const expected_run_text =
        utf16le_with_nul(L"\"C:\\Program Files\\Velmora \u5750\u5e2d\\pellamo-seat.exe\" "
                         L"--minimised");
};

TEST_F(LoginItemsOnWine, EnableAndDisableUnderAWritableLocalMachine) {
    // With HKEY_LOCAL_MACHINE writable, enable writes the machine's Run key and leaves the user's
    // Run key empty.
    ASSERT_TRUE(items->enable());
    auto const machine = read_raw(HKEY_LOCAL_MACHINE, RUN_KEY_WIDE, VALUE_NAME_WIDE);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(machine->data, expected_run_text);
    EXPECT_FALSE(read_raw(HKEY_CURRENT_USER, RUN_KEY_WIDE, VALUE_NAME_WIDE));
    EXPECT_EQ(items->is_enabled(), true);

    ASSERT_TRUE(items->disable());
    EXPECT_FALSE(read_raw(HKEY_LOCAL_MACHINE, RUN_KEY_WIDE, VALUE_NAME_WIDE));
    EXPECT_EQ(items->is_enabled(), false);
}

TEST_F(LoginItemsOnWine, ARefusingLocalMachineSendsTheEntryToCurrentUser) {
    ReadOnlyMachineRunKey const read_only;
    HKEY probe = nullptr;
    // Checks that the DACL really denies writing first, so a pass cannot come from a machine key
    // that is still writable.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, RUN_KEY_WIDE, 0, KEY_WRITE, &probe),
              ERROR_ACCESS_DENIED)
        << "the security descriptor did not take";

    // The machine's key refuses, so the entry goes to the user's Run key with the same text.
    ASSERT_TRUE(items->enable());
    EXPECT_FALSE(read_raw(HKEY_LOCAL_MACHINE, RUN_KEY_WIDE, VALUE_NAME_WIDE));
    auto const user = read_raw(HKEY_CURRENT_USER, RUN_KEY_WIDE, VALUE_NAME_WIDE);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->data, expected_run_text);
    EXPECT_EQ(items->is_enabled(), true);

    // The refusal under the machine's key is passed over; the user's value goes.
    ASSERT_TRUE(items->disable());
    EXPECT_FALSE(read_raw(HKEY_CURRENT_USER, RUN_KEY_WIDE, VALUE_NAME_WIDE));
    EXPECT_EQ(items->is_enabled(), false);
}

TEST_F(LoginItemsOnWine, ExplorersSwitchTurnsTheEntryOffAndEnableTurnsTheUsersOneOn) {
    // A fresh prefix has no StartupApproved key: Explorer would have made it.
    write_raw(HKEY_CURRENT_USER, APPROVED_KEY_WIDE, REG_BINARY, APPROVED_OFF);
    write_raw(HKEY_CURRENT_USER, RUN_KEY_WIDE, REG_SZ, expected_run_text);
    // A user Run value whose switch is off counts as disabled.
    EXPECT_EQ(items->is_enabled(), false);

    // Written under the machine's key, the entry leaves the user's switch as it was.
    ASSERT_TRUE(items->enable());
    EXPECT_EQ(read_raw(HKEY_CURRENT_USER, APPROVED_KEY_WIDE, VALUE_NAME_WIDE)->data, APPROVED_OFF);
    EXPECT_EQ(items->is_enabled(), false);
    // The machine's switch is set only where its key exists.
    EXPECT_FALSE(read_raw(HKEY_LOCAL_MACHINE, APPROVED_KEY_WIDE, VALUE_NAME_WIDE));

    // The machine entry is removed first. With the machine key then read-only, enable writes the
    // user's Run value and turns its switch on.
    ASSERT_TRUE(items->disable());
    ReadOnlyMachineRunKey const read_only;
    ASSERT_TRUE(items->enable());
    EXPECT_EQ(read_raw(HKEY_CURRENT_USER, APPROVED_KEY_WIDE, VALUE_NAME_WIDE)->data, APPROVED_ON);
    EXPECT_EQ(items->is_enabled(), true);
}

TEST_F(LoginItemsOnWine, AValueOfAnotherTypeIsAnErrorWithTheHresult) {
    // A DWORD where a string is expected makes is_enabled fail instead of answering true or false.
    write_raw(HKEY_CURRENT_USER, RUN_KEY_WIDE, REG_DWORD, {1, 0, 0, 0});
    auto const enabled = items->is_enabled();
    ASSERT_FALSE(enabled);
    // ERROR_INVALID_DATA as HRESULT_FROM_WIN32.
    EXPECT_THAT(enabled.error().message, EndsWith(" (os error -2147024883)"));
}

} // namespace
} // namespace velmora::platform
