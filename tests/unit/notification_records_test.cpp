/*
 * Exercises read_notification_record and read_action_type_record, which turn a page's JSON options
 * into typed records, along with notification_to_json, which echoes a record back as JSON. Most
 * checks run through a parameterised table. A row either names one key whose echoed JSON is
 * compared, or has no key and compares the whole echo or the reader's error text. The rows pin
 * down integer ranges, null handling, schedule forms, date offsets, attachment URL normalisation
 * and the exact wording of each refusal. The helpers turn a refusal into plain text, so errors are
 * checked like any other string.
 */
#include "plugins/notification/records.h"
#include "plugins/notification/schedule.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::plugins::notification {
namespace {

using nlohmann::json;

// The echoed record for the options, or "error: " and the reader's message.
std::string read_echo(json const& options) {
    auto record = read_notification_record(options);
    // A refused read becomes text with the same "error: " prefix the table rows use, so a single
    // string comparison covers both an expected echo and an expected refusal.
    if (!record) {
        return "error: " + record.error().message;
    }
    return notification_to_json(*record).dump();
}

// A refusal records a non-fatal failure that carries the reader's message, then yields a null
// json. The calling test keeps running and its own checks fail visibly instead of crashing on a
// missing value.
json read_key(json const& options, std::string const& key) {
    auto record = read_notification_record(options);
    EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message);
    return record ? notification_to_json(*record).at(key) : json();
}

// With only id and title given, every other key takes its default: null for optional values, false
// for flags, and an empty array or object for collections. The keys come out in byte order because
// nlohmann::json keeps object keys in a sorted std::map. For example, "actionTypeId" precedes
// "attachments" and "usesChronometer" precedes "when".
TEST(NotificationRecord, EchoesAll23KeysInByteOrderWithDefaults) {
    auto record = read_notification_record(json{{"id", 7}, {"title", "Hi"}});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(
        notification_to_json(*record).dump(),
        R"({"actionTypeId":null,"attachments":[],"autoCancel":false,"body":null,"channelId":null,)"
        R"("chronometerCountDown":false,"extra":{},"group":null,"groupSummary":false,"icon":null,)"
        R"("iconColor":null,"id":7,"inboxLines":[],"largeBody":null,"largeIcon":null,)"
        R"("ongoing":false,"schedule":null,"silent":false,"sound":null,"summary":null,)"
        R"("title":"Hi","usesChronometer":false,"when":null})");
}

// Each read of an empty object must yield an integer id, and the two ids must differ. This shows
// the id is drawn afresh on every read rather than fixed.
TEST(NotificationRecord, MissingIdBecomesARandomInteger) {
    json const first = read_key(json::object(), "id");
    json const second = read_key(json::object(), "id");
    EXPECT_TRUE(first.is_number_integer());
    EXPECT_TRUE(second.is_number_integer());
    // Two random 32-bit draws collide once in four billion runs.
    EXPECT_NE(first, second);
}

// The name becomes the generated test name through the lambda passed to INSTANTIATE_TEST_SUITE_P,
// so each row's name must be unique and usable as an identifier.
struct Case {
    char const* name;
    json options;
    std::string expected; // a key's echoed JSON, or "error: " and the message
    // Left null, the row compares the whole read_echo result, which is how every refusal row is
    // written.
    char const* key = nullptr;
};

class NotificationRecordCases : public ::testing::TestWithParam<Case> {};

// A row with a key must read successfully. Only that key's dumped value is compared, so the
// defaults of other keys never affect the row.
TEST_P(NotificationRecordCases, ReadsOrRefuses) {
    auto const& c = GetParam();
    if (c.key) {
        auto record = read_notification_record(c.options);
        ASSERT_TRUE(record.has_value()) << record.error().message;
        EXPECT_EQ(notification_to_json(*record).at(c.key).dump(), c.expected);
    } else {
        EXPECT_EQ(read_echo(c.options), c.expected);
    }
}

// Builds options whose schedule uses the every form with count fixed at 2, leaving only the unit
// to vary between rows.
json every(std::string const& unit) {
    return {{"schedule", {{"every", {{"interval", unit}, {"count", 2}}}}}};
}

// Builds options with the at form and only a date, so allowWhileIdle and repeating must come from
// defaults.
json at(std::string const& date) {
    return {{"schedule", {{"at", {{"date", date}}}}}};
}

// An id must fit in i32: 2147483647 and -2147483648 pass, while one past either end is refused.
// Fractions and strings are refused rather than converted. 1e3 parses as a float, so it is refused
// as a when even though 1000 is whole. Null counts as absent for optional strings but not for
// flags or lists. When both title and body are wrong, the error names 2, so body, which sorts
// first, is checked first. Dates echo nine fraction digits, -00:00 echoes as Z, and ten digits or
// a missing offset are refused. Attachment URLs gain a lowercase host and a trailing slash.
INSTANTIATE_TEST_SUITE_P(
    Table, NotificationRecordCases,
    ::testing::Values(
        Case{"IdAtUpperBound", {{"id", 2147483647}}, "2147483647", "id"},
        Case{"IdAtLowerBound", {{"id", -2147483648LL}}, "-2147483648", "id"},
        Case{"IdAboveRange",
             {{"id", 2147483648LL}},
             "error: invalid value: integer `2147483648`, expected i32"},
        Case{"IdBelowRange",
             {{"id", -2147483649LL}},
             "error: invalid value: integer `-2147483649`, expected i32"},
        Case{"IdWithFraction",
             {{"id", 1.5}},
             "error: invalid type: floating point `1.5`, expected i32"},
        Case{"IdAsText", {{"id", "1"}}, "error: invalid type: string \"1\", expected i32"},
        Case{"WhenWithExponent", json::parse(R"({"when": 1e3})"),
             "error: invalid type: floating point `1000.0`, expected i64"},
        Case{"WhenNull", {{"when", nullptr}}, "null", "when"},
        Case{"WhenLarge", {{"when", 9007199254740993LL}}, "9007199254740993", "when"},
        Case{"SilentNull", {{"silent", nullptr}}, "error: invalid type: null, expected a boolean"},
        Case{"SilentText",
             {{"silent", "x"}},
             "error: invalid type: string \"x\", expected a boolean"},
        Case{"SilentTrue", {{"silent", true}}, "true", "silent"},
        Case{"TitleNullIsAbsent", {{"title", nullptr}}, "null", "title"},
        Case{"TitleNumber", {{"title", 5}}, "error: invalid type: integer `5`, expected a string"},
        Case{"OptionsNotAnObject", json::array(), "error: invalid type: sequence, expected a map"},
        Case{"InboxLineNotText",
             {{"inboxLines", {1}}},
             "error: invalid type: integer `1`, expected a string"},
        Case{"InboxLinesNull",
             {{"inboxLines", nullptr}},
             "error: invalid type: null, expected a sequence"},
        Case{"ExtraUnchanged",
             {{"extra", {{"b", {1, nullptr}}, {"a", {{"x", true}}}}}},
             R"({"a":{"x":true},"b":[1,null]})",
             "extra"},
        Case{"ExtraNotAnObject",
             {{"extra", "x"}},
             "error: invalid type: string \"x\", expected a map"},
        Case{"UnknownKeysIgnored", {{"priority", 9}, {"title", "t"}}, "\"t\"", "title"},
        Case{"FirstFaultInByteOrder",
             {{"title", 1}, {"body", 2}},
             "error: invalid type: integer `2`, expected a string"},
        // Schedules: "every" units in any case, echoed in their own spelling.
        Case{"EveryTwoWeeksCamel", every("twoWeeks"),
             R"({"every":{"allowWhileIdle":false,"count":2,"interval":"twoWeeks"}})", "schedule"},
        Case{"EveryTwoWeeksUpper", every("TWOWEEKS"),
             R"({"every":{"allowWhileIdle":false,"count":2,"interval":"twoWeeks"}})", "schedule"},
        Case{"EveryTwoWeeksMixed", every("tWoWeEkS"),
             R"({"every":{"allowWhileIdle":false,"count":2,"interval":"twoWeeks"}})", "schedule"},
        Case{"EveryHourUpper", every("HOUR"),
             R"({"every":{"allowWhileIdle":false,"count":2,"interval":"hour"}})", "schedule"},
        Case{"EveryUnknownUnit", every("FortNight"), "error: unknown every kind 'FortNight'"},
        Case{"EveryCountAboveByte",
             {{"schedule", {{"every", {{"interval", "day"}, {"count", 256}}}}}},
             "error: invalid value: integer `256`, expected u8"},
        Case{"EveryWithoutCount",
             {{"schedule", {{"every", {{"interval", "day"}}}}}},
             "error: missing field `count`"},
        Case{"IntervalForm",
             {{"schedule",
               {{"interval",
                 {{"interval", {{"hour", 3}, {"day", nullptr}}}, {"allowWhileIdle", true}}}}}},
             R"({"interval":{"allowWhileIdle":true,"interval":{"day":null,"hour":3,"minute":null,)"
             R"("month":null,"second":null,"weekday":null,"year":null}}})",
             "schedule"},
        Case{"AtWithOffset", at("2024-03-05T06:07:08.5+02:00"),
             R"({"at":{"allowWhileIdle":false,"date":"2024-03-05T06:07:08.500000000+02:00",)"
             R"("repeating":false}})",
             "schedule"},
        Case{"AtUtcFromPage", at("2024-02-29T23:59:59.123Z"),
             R"({"at":{"allowWhileIdle":false,"date":"2024-02-29T23:59:59.123000000Z",)"
             R"("repeating":false}})",
             "schedule"},
        Case{"AtZeroOffsetIsZ", at("2024-01-01T00:00:00-00:00"),
             R"({"at":{"allowWhileIdle":false,"date":"2024-01-01T00:00:00.000000000Z",)"
             R"("repeating":false}})",
             "schedule"},
        Case{"AtNegativeOffset", at("2024-01-01T00:00:00.123456789-05:30"),
             R"({"at":{"allowWhileIdle":false,"date":"2024-01-01T00:00:00.123456789-05:30",)"
             R"("repeating":false}})",
             "schedule"},
        Case{"AtNoLeapDay", at("2023-02-29T00:00:00Z"),
             "error: invalid value: string \"2023-02-29T00:00:00Z\", expected an ISO 8601 date "
             "and time with an offset from UTC"},
        Case{"AtWithoutOffset", at("2024-01-01T00:00:00"),
             "error: invalid value: string \"2024-01-01T00:00:00\", expected an ISO 8601 date "
             "and time with an offset from UTC"},
        Case{"AtTenFractionDigits", at("2024-01-01T00:00:00.1234567890Z"),
             "error: invalid value: string \"2024-01-01T00:00:00.1234567890Z\", expected an ISO "
             "8601 date and time with an offset from UTC"},
        Case{"ScheduleNull", {{"schedule", nullptr}}, "null", "schedule"},
        Case{
            "ScheduleTwoForms",
            {{"schedule", {{"at", {{"date", "2024-01-01T00:00:00Z"}}}, {"every", json::object()}}}},
            "error: invalid value: map, expected map with a single key"},
        Case{"ScheduleUnknownForm",
             {{"schedule", {{"cron", json::object()}}}},
             "error: unknown variant `cron`, expected one of `at`, `interval`, `every`"},
        // Attachments: objects or two-element arrays; the URL normalised.
        Case{"AttachmentGainsPath",
             {{"attachments", {{{"id", "a"}, {"url", "https://Example.com"}}}}},
             R"([{"id":"a","url":"https://example.com/"}])",
             "attachments"},
        Case{"AttachmentAsArray",
             json::parse(R"({"attachments": [["b", "http://example.com/x?y"]]})"),
             R"([{"id":"b","url":"http://example.com/x?y"}])", "attachments"},
        Case{"AttachmentWithoutUrl",
             {{"attachments", {{{"id", "a"}}}}},
             "error: missing field `url`"},
        Case{"AttachmentArrayTooShort", json::parse(R"({"attachments": [["a"]]})"),
             "error: invalid length 1, expected an attachment of 2 elements"}),
    [](auto const& info) { return std::string(info.param.name); });

// Only the prefix of the message is compared, so any text the reader adds after "expected a URL"
// does not affect the outcome.
TEST(NotificationRecord, UnparsableAttachmentUrlIsRefused) {
    auto record =
        read_notification_record(json{{"attachments", {{{"id", "a"}, {"url", "not a url"}}}}});
    ASSERT_FALSE(record.has_value());
    EXPECT_TRUE(
        record.error().message.starts_with("invalid value: string \"not a url\", expected a URL"))
        << record.error().message;
}

// An action type needs an id, and each of its actions needs a title. A null customDismissAction is
// refused rather than treated as absent. In a full record, a null inputPlaceholder is accepted.
TEST(ActionTypeRecord, RequiresIdsAndTitles) {
    EXPECT_EQ(read_action_type_record(json{{"actions", json::array()}}).error().message,
              "missing field `id`");
    EXPECT_EQ(read_action_type_record(json{{"id", "chat"}, {"actions", {{{"id", "reply"}}}}})
                  .error()
                  .message,
              "missing field `title`");
    EXPECT_EQ(read_action_type_record(json{{"id", "chat"}, {"customDismissAction", nullptr}})
                  .error()
                  .message,
              "invalid type: null, expected a boolean");

    auto type = read_action_type_record(json::parse(R"({"id": "chat", "actions": [
        {"id": "reply", "title": "Reply", "input": true, "inputPlaceholder": null},
        {"id": "close", "title": "Close"}]})"));
    ASSERT_TRUE(type.has_value()) << type.error().message;
    // Both actions survive in their given order: reply first with input set, then close.
    ASSERT_EQ(type->actions.size(), 2u);
    EXPECT_EQ(type->actions[0].title, "Reply");
    EXPECT_TRUE(type->actions[0].input);
    EXPECT_EQ(type->actions[1].id, "close");
}

} // namespace
} // namespace velmora::plugins::notification
