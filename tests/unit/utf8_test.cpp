#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::platform {
namespace {

constexpr char R[] = "\xEF\xBF\xBD";

TEST(ToValidUtf8, ReplacesEachInvalidSequenceWithOneReplacementCharacter) {
    struct Case {
        char const* name;
        std::string bytes;
        std::string text;
    };
    Case const cases[] = {
        {"ascii", "C:/seat x.exe", "C:/seat x.exe"},
        {"valid text", "Velmora坐席\xF0\x9D\x84\x9E", "Velmora坐席\xF0\x9D\x84\x9E"},
        {"a byte that starts nothing",
         "a\xFF"
         "b\x80",
         std::string("a") + R + "b" + R},
        {"overlong", "\xC0\xAF\xE0\x80\x80", std::string(R) + R + R + R + R},
        {"cut short before another character",
         "\xE5\x9D"
         "a",
         std::string(R) + "a"},
        {"cut short at the end", "a\xF0\x9D\x84", std::string("a") + R},
        {"encoded surrogate", "\xED\xA0\x80", std::string(R) + R + R},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::string(R) + R + R + R},
        {"the replacement character itself", R, R},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(to_valid_utf8(test.bytes), test.text);
    }
}

} // namespace
} // namespace velmora::platform
