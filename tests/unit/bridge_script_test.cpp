/*
 * Tests the helpers that build the page bridge script: Z85 encoding of whole four-byte groups, the
 * per-run invoke key, quoting a text as a JSON.parse call, and filling the template's
 * placeholders. The fill test shows that the order of replacement matters, because a raw value can
 * bring in a template placeholder. The last test runs the embedded template and checks that no
 * placeholder is left.
 */
#include "bridge/bridge_script.h"
#include "bridge/invoke_key.h"
#include "bridge/script_value.h"
#include "bridge/z85.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace velmora::bridge {
namespace {

// The 85 characters that Z85 output and invoke keys are checked against.
constexpr std::string_view Z85_ALPHABET =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85, EncodesThePublishedTestVector) {
    std::array<std::uint8_t, 8> const bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    // Eight bytes become ten characters: each four-byte group encodes to five characters.
    EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85, EncodesTheExtremesOfAGroup) {
    // The lowest group, the highest group and empty input, which encodes to an empty string.
    EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0, 0, 0, 0}), "00000");
    EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0xff, 0xff, 0xff, 0xff}), "%nSc0");
    EXPECT_EQ(z85_encode(std::span<std::uint8_t const>{}), "");
}

TEST(Z85, RefusesAByteCountThatIsNotAMultipleOfFour) {
    // Five bytes are not whole groups, so encoding yields no value instead of a padded string.
    EXPECT_FALSE(z85_encode(std::array<std::uint8_t, 5>{}));
}

TEST(InvokeKey, EachKeyIsTwentyZ85CharactersAndTwoKeysDiffer) {
    auto first = make_invoke_key();
    auto second = make_invoke_key();
    // Key generation can fail, so both results are checked before they are used.
    ASSERT_TRUE(first && second);
    for (auto const& key : {*first, *second}) {
        EXPECT_EQ(key.size(), INVOKE_KEY_LENGTH);
        EXPECT_EQ(key.find_first_not_of(Z85_ALPHABET), std::string::npos) << key;
    }
    // Two keys made back to back differ, which shows the key is not fixed.
    EXPECT_NE(*first, *second);
}

TEST(ScriptValue, EscapesBackslashesAndSingleQuotesOfTheJsonText) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // The text is JSON-encoded first and then escaped for single quotes. For example, a\b becomes
    // "a\\b" in JSON, and doubling each backslash gives a\\\\b. A newline becomes \n in JSON, then
    // \\n. Non-ASCII text and the empty string pass through unchanged.
    Case const cases[] = {
        {"linux", R"(JSON.parse('"linux"'))"},
        {"it's", R"(JSON.parse('"it\'s"'))"},
        {R"(a\b)", R"(JSON.parse('"a\\\\b"'))"},
        {"say \"hi\"", R"(JSON.parse('"say \\"hi\\""'))"},
        {"line\nbreak", R"(JSON.parse('"line\\nbreak"'))"},
        {"坐席", R"(JSON.parse('"坐席"'))"},
        {"", R"(JSON.parse('""'))"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(script_value(c.text), c.expected) << c.text;
    }
}

TEST(BridgeScript, FillsThePlaceholdersInOrderTheFunctionRaw) {
    // A placeholder carried in by an earlier value is filled by a later step, so the order shows.
    auto const filled = fill_bridge_script(
        "f=__RAW_process_ipc_message_fn__;o=__TEMPLATE_os_name__;o2=__TEMPLATE_os_name__;"
        "c=__TEMPLATE_fetch_channel_data_command__;k=__TEMPLATE_invoke_key__;",
        {.process_ipc_message_fn = "function (m) { return '__TEMPLATE_invoke_key__'; }",
         .os_name = "linux",
         .fetch_channel_data_command = "plugin:__VELMORA_CHANNEL__|fetch",
         .invoke_key = "a'b\\c"});
    // The key a'b\c is JSON-encoded to "a'b\\c" and then escaped to a\'b\\\\c. The same quoted key
    // also appears inside the function text, so the raw step ran before the template steps.
    EXPECT_EQ(filled, "f=function (m) { return 'JSON.parse('\"a\\'b\\\\\\\\c\"')'; };"
                      "o=JSON.parse('\"linux\"');o2=JSON.parse('\"linux\"');"
                      "c=JSON.parse('\"plugin:__VELMORA_CHANNEL__|fetch\"');"
                      "k=JSON.parse('\"a\\'b\\\\\\\\c\"');");
}

TEST(BridgeScript, TheEmbeddedTemplateLeavesNoPlaceholderBehind) {
    // The key passed is 20 characters, the length of a real invoke key.
    auto const script = make_bridge_script("linux", "0123456789abcdefghij");
    EXPECT_EQ(script.find("__RAW_"), std::string::npos);
    EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
    EXPECT_NE(script.find(R"(JSON.parse('"linux"'))"), std::string::npos);
    EXPECT_NE(script.find(R"(JSON.parse('"0123456789abcdefghij"'))"), std::string::npos);
    // The channel fetch command is filled in even though it is not an argument here.
    EXPECT_NE(script.find(R"(JSON.parse('"plugin:__VELMORA_CHANNEL__|fetch"'))"),
              std::string::npos);
}

} // namespace
} // namespace velmora::bridge
