/*
 * Tests RegistryLoginItems against an in-memory registry that records values per root and key, can
 * refuse writes per root and counts keys still open. enable writes a run value for the configured
 * name under the local machine root and, if that write is refused, under the current user. It also
 * switches on any startup-approved value already present at the root it wrote to. disable removes
 * the name under both roots. is_enabled reads the run values and the startup-approved switches
 * under both roots. After every scenario, including those that build their own registry, no key
 * may be left open.
 */
#include "platform/registry_login_items.h"

#include "support/in_memory_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

using Value = Registry::Value;
using Bytes = std::vector<std::uint8_t>;
using namespace std::literals;

constexpr char NAME[] = "Velmora坐席工作台";
constexpr char PATH[] = "C:\\Program Files\\Velmora 坐席\\pellamo-seat.exe";

// UTF-16LE bytes of a literal, built without the code under test.
Bytes utf16le(std::u16string_view text) {
    // Each UTF-16 unit is written low byte first, e.g. 'A' (0x0041) gives 0x41 then 0x00, so the
    // expected data does not depend on the code under test.
    Bytes bytes;
    for (char16_t const unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

Value string_value(std::u16string_view text, RegistryValueType type = RegistryValueType::String) {
    return Value{type, utf16le(text)};
}

// APPROVED_ON is the exact data enable writes into an existing startup-approved value;
// APPROVED_OFF is used as a switch that turns the item off.
Bytes const APPROVED_ON{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
Bytes const APPROVED_OFF{3, 0, 0, 0, 0x10, 0x2A, 0x4B, 0x77, 0x1E, 0x3D, 0xDA, 0x01};

class RegistryLoginItemsTest : public ::testing::Test {
protected:
    // Checked after every fixture test, so any path that opens a key and fails to close it shows
    // up even when the test's own checks pass.
    void TearDown() override { EXPECT_EQ(registry.open_key_count(), 0u) << "a key was left open"; }

    std::optional<Value> run_value(RegistryRoot root) const {
        return registry.value(root, RUN_KEY, NAME);
    }
    std::optional<Value> approved_value(RegistryRoot root) const {
        return registry.value(root, STARTUP_APPROVED_RUN_KEY, NAME);
    }
    void put_approved(RegistryRoot root, Bytes data) {
        registry.put_value(root, STARTUP_APPROVED_RUN_KEY, NAME,
                           Value{RegistryValueType::Binary, std::move(data)});
    }

    testing::InMemoryRegistry registry;
    // registry is declared before items, so it is constructed first and already exists when items
    // is given it; the configuration has no arguments.
    RegistryLoginItems items{registry, {NAME, PATH, {}}};
};

TEST_F(RegistryLoginItemsTest, EnableWritesTheQuotedPathAndOneBlankUnderLocalMachine) {
    ASSERT_TRUE(items.enable());

    auto const value = run_value(RegistryRoot::LocalMachine);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, RegistryValueType::String);
    // The terminating NUL is part of the data.
    EXPECT_EQ(
        value->data,
        utf16le(std::u16string(u"\"C:\\Program Files\\Velmora 坐席\\pellamo-seat.exe\" ") + u'\0'));
    // A successful write under the local machine root leaves the current user root without even a
    // run key.
    EXPECT_FALSE(registry.has_key(RegistryRoot::CurrentUser, RUN_KEY));
    EXPECT_TRUE(items.is_enabled().value());
}

TEST_F(RegistryLoginItemsTest, EnableWritesUnderCurrentUserWhenLocalMachineRefuses) {
    registry.refuse_writes(RegistryRoot::LocalMachine);

    ASSERT_TRUE(items.enable());

    EXPECT_FALSE(registry.has_key(RegistryRoot::LocalMachine, RUN_KEY));
    ASSERT_TRUE(run_value(RegistryRoot::CurrentUser));
    EXPECT_TRUE(items.is_enabled().value());
}

TEST_F(RegistryLoginItemsTest, EnableFailsWithTheHresultTextWhenBothRootsRefuse) {
    registry.refuse_writes(RegistryRoot::LocalMachine);
    registry.refuse_writes(RegistryRoot::CurrentUser);

    auto const result = items.enable();

    ASSERT_FALSE(result);
    // When both roots refuse, the error carries the message of the current user write.
    EXPECT_EQ(result.error().message, "Access is denied. (os error -2147024891)");
}

TEST_F(RegistryLoginItemsTest, EnableNeverCreatesTheStartupApprovedKey) {
    ASSERT_TRUE(items.enable());
    // The second enable runs with the local machine refusing, so the write goes to the current
    // user path; neither path creates the startup-approved key.
    registry.refuse_writes(RegistryRoot::LocalMachine);
    ASSERT_TRUE(items.enable());

    EXPECT_FALSE(registry.has_key(RegistryRoot::LocalMachine, STARTUP_APPROVED_RUN_KEY));
    EXPECT_FALSE(registry.has_key(RegistryRoot::CurrentUser, STARTUP_APPROVED_RUN_KEY));
}

TEST_F(RegistryLoginItemsTest, EnableSwitchesAnExistingStartupApprovedValueOn) {
    for (auto const root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
        SCOPED_TRACE(root == RegistryRoot::LocalMachine ? "local machine" : "current user");
        // A separate registry per root keeps the two runs apart; it shadows the fixture's
        // registry, which this test leaves unused.
        testing::InMemoryRegistry registry;
        RegistryLoginItems items{registry, {NAME, PATH, {}}};
        if (root == RegistryRoot::CurrentUser) {
            // Refusing the local machine root forces enable to write under the current user, where
            // the switch was placed.
            registry.refuse_writes(RegistryRoot::LocalMachine);
        }
        registry.put_value(root, STARTUP_APPROVED_RUN_KEY, NAME,
                           Value{RegistryValueType::Dword, {1, 2, 3, 4}});

        ASSERT_TRUE(items.enable());

        auto const value = registry.value(root, STARTUP_APPROVED_RUN_KEY, NAME);
        ASSERT_TRUE(value);
        // The old Dword value is overwritten by Binary data equal to APPROVED_ON.
        EXPECT_EQ(value->type, RegistryValueType::Binary);
        EXPECT_EQ(value->data, APPROVED_ON);
        EXPECT_EQ(registry.open_key_count(), 0u);
    }
}

TEST_F(RegistryLoginItemsTest, EnableUnderLocalMachineLeavesTheUsersSwitchOff) {
    put_approved(RegistryRoot::CurrentUser, APPROVED_OFF);

    ASSERT_TRUE(items.enable());

    EXPECT_EQ(approved_value(RegistryRoot::CurrentUser)->data, APPROVED_OFF);
    // enable changes only the switch at the root it wrote to, so the user's switch stays off and
    // is_enabled still answers false.
    EXPECT_FALSE(items.is_enabled().value());
}

TEST_F(RegistryLoginItemsTest, DisableWithNothingThereAnswersSuccessAndLeavesStartupApproved) {
    put_approved(RegistryRoot::LocalMachine, APPROVED_OFF);
    put_approved(RegistryRoot::CurrentUser, APPROVED_ON);
    // An empty run key with no value under the name counts as nothing to remove.
    registry.add_key(RegistryRoot::CurrentUser, RUN_KEY);

    ASSERT_TRUE(items.disable());

    EXPECT_EQ(approved_value(RegistryRoot::LocalMachine)->data, APPROVED_OFF);
    EXPECT_EQ(approved_value(RegistryRoot::CurrentUser)->data, APPROVED_ON);
}

TEST_F(RegistryLoginItemsTest, DisableRemovesTheValueUnderBothRoots) {
    registry.put_value(RegistryRoot::LocalMachine, RUN_KEY, NAME, string_value(u"a \0"sv));
    registry.put_value(RegistryRoot::CurrentUser, RUN_KEY, NAME, string_value(u"b \0"sv));
    // Another value under the same key must survive, so disable deletes the named value only.
    registry.put_value(RegistryRoot::CurrentUser, RUN_KEY, "Other", string_value(u"c \0"sv));

    ASSERT_TRUE(items.disable());

    EXPECT_FALSE(run_value(RegistryRoot::LocalMachine));
    EXPECT_FALSE(run_value(RegistryRoot::CurrentUser));
    EXPECT_TRUE(registry.value(RegistryRoot::CurrentUser, RUN_KEY, "Other"));
    EXPECT_FALSE(items.is_enabled().value());
}

TEST_F(RegistryLoginItemsTest, DisablePassesOverARefusalUnderLocalMachine) {
    registry.put_value(RegistryRoot::LocalMachine, RUN_KEY, NAME, string_value(u"a \0"sv));
    registry.put_value(RegistryRoot::CurrentUser, RUN_KEY, NAME, string_value(u"b \0"sv));
    // A refused delete under the local machine root is passed over, while the delete under the
    // current user root still runs.
    registry.refuse_writes(RegistryRoot::LocalMachine);

    ASSERT_TRUE(items.disable());

    EXPECT_TRUE(run_value(RegistryRoot::LocalMachine));
    EXPECT_FALSE(run_value(RegistryRoot::CurrentUser));
}

TEST_F(RegistryLoginItemsTest, DisableFailsWhenCurrentUserRefuses) {
    registry.put_value(RegistryRoot::CurrentUser, RUN_KEY, NAME, string_value(u"b \0"sv));
    registry.refuse_writes(RegistryRoot::CurrentUser);

    auto const result = items.disable();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Access is denied. (os error -2147024891)");
}

TEST_F(RegistryLoginItemsTest, AnUnquotedValueOfAnEarlierVersionCountsAndIsRemoved) {
    registry.put_value(RegistryRoot::CurrentUser, RUN_KEY, NAME,
                       string_value(u"C:\\Program Files\\Velmora 坐席\\pellamo-seat.exe \0"sv));

    // A value without quotes around the path still counts as enabled, so is_enabled does not
    // compare the stored text with the quoted form.
    EXPECT_TRUE(items.is_enabled().value());
    ASSERT_TRUE(items.disable());
    EXPECT_FALSE(run_value(RegistryRoot::CurrentUser));
    EXPECT_FALSE(items.is_enabled().value());
}

struct IsEnabledCase {
    char const* name;
    std::function<void(testing::InMemoryRegistry&)> arrange;
    Result<bool> expected;
};

void put_run(testing::InMemoryRegistry& registry, RegistryRoot root, Value value) {
    registry.put_value(root, RUN_KEY, NAME, std::move(value));
}

void put_approved(testing::InMemoryRegistry& registry, RegistryRoot root, Bytes data) {
    registry.put_value(root, STARTUP_APPROVED_RUN_KEY, NAME,
                       Value{RegistryValueType::Binary, std::move(data)});
}

TEST(RegistryLoginItemsIsEnabled, AnswersFromTheRunValuesAndTheirSwitches) {
    auto const machine = RegistryRoot::LocalMachine;
    auto const user = RegistryRoot::CurrentUser;
    // The stored path differs from PATH, and the cases still expect true, so is_enabled does not
    // match the value against the configured path.
    auto const run = string_value(u"\"C:\\x.exe\" \0"sv);
    std::vector<IsEnabledCase> const cases{
        {"nothing anywhere", [](auto&) {}, false},
        {"only keys, no values",
         [](auto& r) {
             r.add_key(RegistryRoot::LocalMachine, RUN_KEY);
             r.add_key(RegistryRoot::CurrentUser, RUN_KEY);
         },
         false},
        {"only the user's value, no switch", [&](auto& r) { put_run(r, user, run); }, true},
        {"the machine's value, no switch", [&](auto& r) { put_run(r, machine, run); }, true},
        {"an expandable string",
         [&](auto& r) {
             put_run(r, user,
                     string_value(u"%ProgramFiles%\\x.exe \0"sv, RegistryValueType::ExpandString));
         },
         true},
        {"several trailing NULs", [&](auto& r) { put_run(r, user, string_value(u"x\0\0\0"sv)); },
         true},
        {"switch on at both roots",
         [&](auto& r) {
             put_run(r, machine, run);
             put_approved(r, machine, APPROVED_ON);
             put_approved(r, user, APPROVED_ON);
         },
         true},
        {"the user's switch off",
         [&](auto& r) {
             put_run(r, machine, run);
             put_approved(r, user, APPROVED_OFF);
         },
         false},
        {"the machine's switch off",
         [&](auto& r) {
             put_run(r, user, run);
             // Differs from APPROVED_ON only in its last byte, and the case expects that alone to
             // turn the item off at the machine root.
             put_approved(r, machine, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
         },
         false},
        {"only the first four bytes set",
         [&](auto& r) {
             put_run(r, user, run);
             // Same leading byte as APPROVED_OFF, but every later byte is zero; the case expects
             // the item to stay on.
             put_approved(r, user, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         },
         true},
        {"a switch shorter than eight bytes",
         [&](auto& r) {
             put_run(r, user, run);
             // Seven bytes; the case expects a switch this short to leave the item on.
             put_approved(r, user, {3, 1, 1, 1, 1, 1, 1});
         },
         true},
        {"a switch of exactly eight non-zero bytes",
         [&](auto& r) {
             put_run(r, user, run);
             // Eight bytes with only the first set; unlike the twelve-byte form above, the case
             // expects this to turn the item off.
             put_approved(r, user, {3, 0, 0, 0, 0, 0, 0, 0});
         },
         false},
        {"a number under the name",
         [&](auto& r) {
             // A value under the name that is not a string makes is_enabled fail with an error
             // rather than answer false.
             put_run(r, machine, Value{RegistryValueType::Dword, {1, 0, 0, 0}});
         },
         make_error("The data is invalid. (os error -2147024883)")},
        {"a number under the user's name",
         [&](auto& r) {
             put_run(r, user, Value{RegistryValueType::Dword, {1, 0, 0, 0}});
         },
         make_error("The data is invalid. (os error -2147024883)")},
        {"an unpaired surrogate",
         [&](auto& r) { put_run(r, user, string_value(u"C:\\\xD800x.exe \0"sv)); },
         make_error("No mapping for the Unicode character exists in the target multi-byte code "
                    "page. (os error -2147023783)")},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        testing::InMemoryRegistry registry;
        RegistryLoginItems items{registry, {NAME, PATH, {}}};
        test.arrange(registry);

        auto const result = items.is_enabled();

        // Success and failure must match first; then either the boolean or the error message is
        // compared.
        ASSERT_EQ(result.has_value(), test.expected.has_value());
        if (result) {
            EXPECT_EQ(*result, *test.expected);
        } else {
            EXPECT_EQ(result.error().message, test.expected.error().message);
        }
        // Checked inside the loop because these cases build their own registry, which the
        // fixture's TearDown never sees.
        EXPECT_EQ(registry.open_key_count(), 0u);
    }
}

TEST(RunValueText, QuotesThePathAndJoinsTheArgumentsByBlanks) {
    // With no arguments the blank after the closing quote stays, e.g. "C:\x.exe" followed by a
    // space; each argument is then added after a blank.
    EXPECT_EQ(run_value_text({NAME, "C:\\A B\\x.exe", {}}), "\"C:\\A B\\x.exe\" ");
    EXPECT_EQ(run_value_text({NAME, "C:\\x.exe", {"--hidden", "-v"}}), "\"C:\\x.exe\" --hidden -v");
}

} // namespace
} // namespace velmora::platform
