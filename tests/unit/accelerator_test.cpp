/*
 * Table tests for parse_accelerator: accepted texts with the modifier bits and canonical key they
 * give, and refused texts with the exact error message.
 */
#include "plugins/core/accelerator.h"

#include <gtest/gtest.h>

namespace velmora::plugins {
namespace {

using platform::Modifier;

// ORs the modifier flags into one byte; an empty list gives 0.
constexpr std::uint8_t bits(std::initializer_list<Modifier> modifiers) {
    std::uint8_t value = 0;
    for (auto const modifier : modifiers) {
        value |= static_cast<std::uint8_t>(modifier);
    }
    return value;
}

TEST(Accelerator, ReadsModifiersInAnyCaseAndOneKey) {
    struct Case {
        char const* text;
        std::uint8_t modifiers;
        char const* key;
    };
    // Aliases fold into one bit each: CmdOrCtrl and commandorcontrol give Control, Option gives
    // Alt, Super and Meta both give Super. Key names come back canonical, as Plus to "+", return
    // to "Enter", ArrowUp to "Up" and Esc to "Escape".
    Case const cases[] = {
        {"q", 0, "Q"},
        {"CmdOrCtrl+Shift+s", bits({Modifier::Control, Modifier::Shift}), "S"},
        {"commandorcontrol+ALT+1", bits({Modifier::Control, Modifier::Alt}), "1"},
        {"Super+Option+Meta+F24", bits({Modifier::Super, Modifier::Alt}), "F24"},
        {"Ctrl+Plus", bits({Modifier::Control}), "+"},
        {"Control+return", bits({Modifier::Control}), "Enter"},
        {"Shift+ArrowUp", bits({Modifier::Shift}), "Up"},
        {"Esc", 0, "Escape"},
        {"F1", 0, "F1"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.text);
        auto const read = parse_accelerator(test.text);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, (platform::Accelerator{test.modifiers, test.key}));
    }
}

TEST(Accelerator, RefusesWhatIsNoKeyCombination) {
    struct Case {
        char const* text;
        char const* why;
    };
    // Every piece before the last key is read as a modifier, so "A+Ctrl" fails on A and "Ctrl++"
    // yields an empty modifier. F0, F25 and F01 are refused, as are several letters, a space and a
    // non-ASCII letter.
    Case const cases[] = {
        {"", "no key"},
        {"Ctrl+", "no key"},
        {"Ctrl++", "unknown modifier ``"},
        {"Hyper+A", "unknown modifier `Hyper`"},
        {"A+Ctrl", "unknown modifier `A`"},
        {"Ctrl+F0", "unknown key `F0`"},
        {"Ctrl+F25", "unknown key `F25`"},
        {"Ctrl+F01", "unknown key `F01`"},
        {"Ctrl+\xc3\xa9", "unknown key `\xc3\xa9`"},
        {"Ctrl+ ", "unknown key ` `"},
        {"Ctrl+AB", "unknown key `AB`"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.text);
        auto const read = parse_accelerator(test.text);
        ASSERT_FALSE(read);
        // The message quotes the whole input in backticks and then gives the reason.
        EXPECT_EQ(read.error().message,
                  "invalid accelerator `" + std::string(test.text) + "`: " + test.why);
    }
}

} // namespace
} // namespace velmora::plugins
