/*
 * Tests the bounds of parse_json. Nesting deeper than MAX_PAGE_JSON_DEPTH is refused, naming the
 * byte offset of the bracket that crosses the limit. Text longer than MAX_PAGE_JSON_BYTES is
 * refused by its length. Ill-formed UTF-8 is refused, whether raw or escaped. The helpers build
 * arrays or objects nested to a chosen depth.
 */
#include "bridge/json_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::bridge {
namespace {

std::string nested_arrays(std::size_t depth, std::string const& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += R"({"a":)";
    }
    // Each level adds the five bytes {"a": before the final 0.
    return text + "0" + std::string(depth, '}');
}

TEST(PageJson, RefusesTextBeyondItsBoundsAndReadsWhatIsWithin) {
    struct Case {
        std::string name;
        std::string text;
        // The refusal's message; none when the text reads.
        std::optional<std::string> refusal;
    };
    std::string const deepest = nested_arrays(MAX_PAGE_JSON_DEPTH);
    // Offsets are zero-based. With 129 arrays the 129th [ is at byte 128, and with 129 objects it
    // is at 128*5 = 640. In the wide case the outer [ plus 10000 digits and a comma fill bytes 0
    // to 10000, and the comma at 10001 is followed by the nested arrays. Those start one level
    // down, so the 128th crosses the limit at 10002+127 = 10129. Four leading ] do not lower the
    // depth, so the crossing bracket sits at 4+128 = 132.
    std::vector<Case> cases = {
        {"arrays at the limit", deepest, std::nullopt},
        {"objects at the limit", nested_objects(MAX_PAGE_JSON_DEPTH), std::nullopt},
        {"arrays one deeper", nested_arrays(MAX_PAGE_JSON_DEPTH + 1),
         "JSON nested deeper than 128 levels at byte 128"},
        {"objects one deeper", nested_objects(MAX_PAGE_JSON_DEPTH + 1),
         "JSON nested deeper than 128 levels at byte 640"},
        // A few hundred kilobytes of unclosed arrays: the shape that used to end the shell.
        {"unclosed arrays", std::string(400'000, '['),
         "JSON nested deeper than 128 levels at byte 128"},
        {"deep inside a wide array",
         "[" + std::string(10'000, '1').replace(1, 1, ",") + "," +
             nested_arrays(MAX_PAGE_JSON_DEPTH) + "]",
         "JSON nested deeper than 128 levels at byte 10129"},
        // Brackets inside strings, escaped quotes included, are text, not nesting.
        {"brackets in strings",
         nested_arrays(MAX_PAGE_JSON_DEPTH - 1, R"("\"[[[[" ,"\\" , "{{{{\\\"[[[")"), std::nullopt},
        {"closing brackets do not pay for opening ones",
         "]]]]" + nested_arrays(MAX_PAGE_JSON_DEPTH + 1),
         "JSON nested deeper than 128 levels at byte 132"},
    };
    for (auto const& [name, text, refusal] : cases) {
        SCOPED_TRACE(name);
        auto parsed = parse_json(text);
        if (refusal) {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().message, *refusal);
        } else {
            EXPECT_TRUE(parsed) << parsed.error().message;
        }
    }
}

TEST(PageJson, RefusesTextLongerThanTheLimitBeforeReadingIt) {
    // Two quotes plus MAX_PAGE_JSON_BYTES-2 characters make exactly the limit, which reads. One
    // inserted character makes 16777217 bytes, one over the limit.
    std::string text = "\"" + std::string(MAX_PAGE_JSON_BYTES - 2, 'x') + "\"";
    EXPECT_TRUE(parse_json(text));
    text.insert(1, "x");
    auto parsed = parse_json(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message,
              "JSON text of 16777217 bytes exceeds the limit of 16777216 bytes");
}

TEST(PageJson, TextThatIsNotUtf8DoesNotRead) {
    // Each case puts bytes that are not well-formed UTF-8 in a string value, an object key or an
    // array element.
    for (std::string const text : {"\"\xFF\"", "\"\xC3\"", "\"\xED\xA0\x80\"", "{\"\xC0\xAF\":1}",
                                   "[\"a\",\"\xF4\x90\x80\x80\"]"}) {
        SCOPED_TRACE(text);
        auto parsed = parse_json(text);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().message.find("ill-formed UTF-8"), std::string::npos)
            << parsed.error().message;
    }
    // An escaped lone surrogate is refused as well, not turned into bytes that are not UTF-8.
    EXPECT_FALSE(parse_json(R"("\ud800")"));
}

} // namespace
} // namespace velmora::bridge
