#include "platform/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::platform {
namespace {

using namespace std::literals;

std::u16string units_of(std::vector<std::uint8_t> const& bytes) {
    return utf16_units(bytes);
}

TEST(Utf16, EncodesUtf8AsLittleEndianUnitsWithATerminatingNul) {
    struct Case {
        std::string_view utf8;
        std::u16string_view utf16; // without the NUL
    };
    Case const cases[] = {
        {"", u""sv},
        {"C:\\x y.exe", u"C:\\x y.exe"sv},
        {"Velmora坐席工作台", u"Velmora坐席工作台"sv},
        {"\xF0\x9D\x84\x9E", u"\xD834\xDD1E"sv}, // U+1D11E as a surrogate pair
        {"a\xFF"
         "b",
         u"a\xFFFD"
         "b"sv},                                             // not a UTF-8 byte
        {"\xC0\xAF", u"\xFFFD\xFFFD"sv},                     // overlong
        {"\xE5\x9D", u"\xFFFD"sv},                           // cut short: one sequence
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"sv},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"sv}, // beyond U+10FFFF
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.utf8));
        auto const bytes = utf16le_with_nul(test.utf8);
        ASSERT_EQ(bytes.size(), (test.utf16.size() + 1) * 2);
        EXPECT_EQ(bytes[bytes.size() - 2], 0);
        EXPECT_EQ(bytes.back(), 0);
        EXPECT_EQ(units_of(bytes), std::u16string(test.utf16) + u'\0');
    }
}

TEST(Utf16, DecodesToUtf8AndRefusesUnpairedSurrogates) {
    EXPECT_EQ(utf8_from_utf16(u"Velmora坐席工作台"sv), "Velmora坐席工作台");
    EXPECT_EQ(utf8_from_utf16(u"\xD834\xDD1E"sv), "\xF0\x9D\x84\x9E");
    EXPECT_EQ(utf8_from_utf16(u"x\xD834"sv), std::nullopt);
    EXPECT_EQ(utf8_from_utf16(u"\xDD1E\xD834"sv), std::nullopt);
    EXPECT_EQ(utf8_from_utf16(u"\xD834x"sv), std::nullopt);
}

TEST(Utf16, AnOddLastByteBelongsToNoUnit) {
    EXPECT_EQ(units_of({0x41, 0x00, 0x42}), u"A"sv);
}

} // namespace
} // namespace velmora::platform
