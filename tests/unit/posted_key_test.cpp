#include "bridge/posted_key.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::bridge {
namespace {

using namespace std::string_literals;

constexpr char KEY[] = "0123456789abcdefghij";

TEST(PostedKey, FindsTheTopLevelKeyAsTheFullReadWould) {
    struct Case {
        std::string text;
        std::optional<std::string> key;
    };
    std::vector<Case> const cases = {
        {R"({"cmd":"c","payload":{},"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij"})", KEY},
        {R"({"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij","cmd":"c","payload":[1,2]})", KEY},
        {" \t\r\n{ \"__VELMORA_INVOKE_KEY__\" \n: \"0123456789abcdefghij\" }", KEY},
        {"\xEF\xBB\xBF{\"__VELMORA_INVOKE_KEY__\":\"0123456789abcdefghij\"}", KEY},
        // Escapes in the member's name and in its value.
        {R"({"\u005F_VELMORA_INVOKE_KEY\u005f_":"01234\u0035\u0036789abcdef\/ghij"})",
         "0123456789abcdef/ghij"},
        {R"({"__VELMORA_INVOKE_KEY__":"0123456789\"\\\/\b\f\n\r\tj"})",
         "0123456789\"\\/\b\f\n\r\tj"},
        // The last member of the name counts.
        {R"({"__VELMORA_INVOKE_KEY__":"wrong","__VELMORA_INVOKE_KEY__":"0123456789abcdefghij"})",
         KEY},
        {R"({"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij","__VELMORA_INVOKE_KEY__":"x"})", "x"},
        {R"({"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij","__VELMORA_INVOKE_KEY__":7})",
         std::nullopt},
        // Only the top level counts, whatever the nesting and the strings around it hold.
        {R"({"payload":{"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij"}})", std::nullopt},
        {R"({"payload":["}\"]","__VELMORA_INVOKE_KEY__",{"a":"\\"}],)"
         R"("__VELMORA_INVOKE_KEY__":"0123456789abcdefghij"})",
         KEY},
        {R"({"cmd":"__VELMORA_INVOKE_KEY__","x":"\"__VELMORA_INVOKE_KEY__\":\"k\""})",
         std::nullopt},
        {R"({"n":-1.5e3,"t":true,"f":null,"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij"})", KEY},
        // Characters outside ASCII never match; a NUL stays part of the value.
        {R"({"__VELMORA_INVOKE_KEY__":"\u00e9"})", "\x80"},
        {"{\"__VELMORA_INVOKE_KEY__\":\"01234\0"
         "56789abcdefghij\"}"s,
         "01234\0"
         "56789abcdefghij"s},
        // A value far longer than a key is cut.
        {R"({"__VELMORA_INVOKE_KEY__":")" + std::string(100'000, 'a') + "\"}",
         std::string(21, 'a')},
        // What is no object, or stops being JSON before the key, has none.
        {R"(["__VELMORA_INVOKE_KEY__","0123456789abcdefghij"])", std::nullopt},
        {R"("__VELMORA_INVOKE_KEY__")", std::nullopt},
        {"", std::nullopt},
        {"{}", std::nullopt},
        {R"({"cmd" "c","__VELMORA_INVOKE_KEY__":"0123456789abcdefghij"})", std::nullopt},
        {R"({"cmd":,"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij"})", std::nullopt},
        {R"({"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij)", std::nullopt},
        {R"({"__VELMORA_INVOKE_KEY__":"0123456789\xabcdefghij"})", std::nullopt},
        {R"({"__VELMORA_INVOKE_KEY__":"\u00"})", std::nullopt},
        {R"({"payload":[[[[)" + std::string(100'000, '['), std::nullopt},
        // After the key, the rest is left to the full read, which then reports its fault.
        {R"({"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij",)", KEY},
        {R"({"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij" garbage)", KEY},
    };
    for (auto const& [text, key] : cases) {
        EXPECT_EQ(posted_invoke_key(text), key) << text.substr(0, 120);
    }
}

} // namespace
} // namespace velmora::bridge
