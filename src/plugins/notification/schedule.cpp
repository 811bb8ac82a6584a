/*
 * Reads and writes the "schedule" option. The option is an object with exactly one key, "at",
 * "interval" or "every", whose inner object is read into the matching alternative of
 * ScheduleRecord, with allowWhileIdle defaulting to false in all three. The file also holds a
 * strict parser and a formatter for ISO 8601 date-times with an offset from UTC, and the mapping
 * between "every" units and their names. schedule_to_json names the form by the variant's index,
 * so its FORMS table must follow the order of ScheduleRecord's alternatives.
 */
#include "plugins/notification/schedule.h"

#include "runtime/json_reader.h"

#include <array>
#include <cstdio>

namespace velmora::plugins::notification {
namespace {

using nlohmann::json;
using runtime::FieldReader;

// The expectation named in the error for any date string that fails to parse.
constexpr char DATE_EXPECTATION[] = "an ISO 8601 date and time with an offset from UTC";

// Reads exactly `count` decimal digits at `position`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& position, std::size_t count) {
    // Written as a difference, which holds because callers never move position past the end.
    if (text.size() - position < count) {
        return std::nullopt;
    }
    // At most four digits are read, so the value stays within 9999 and cannot overflow.
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char const c = text[position + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    position += count;
    return value;
}

// Consumes one exact character. At the end of the text it fails without reading.
bool expect(std::string_view text, std::size_t& position, char wanted) {
    if (position >= text.size() || text[position] != wanted) {
        return false;
    }
    ++position;
    return true;
}

// month must be 1 to 12. parse_parts checks that range earlier in the same condition, and
// short-circuiting keeps invalid months away from this index. A year divisible by 100 but not by
// 400 is not a leap year.
int days_in_month(int year, int month) {
    static constexpr std::array<int, 12> DAYS{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[static_cast<std::size_t>(month - 1)];
}

// The fraction after "." as nanoseconds: 1 to 9 digits.
std::optional<std::uint32_t> fraction(std::string_view text, std::size_t& position) {
    // Reads all the digits and scales them to nine. For example, ".5" reads 5 and multiplies it by
    // ten eight times, giving 500000000 nanoseconds.
    std::uint32_t nanos = 0;
    std::size_t count = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        // Fails at the tenth digit rather than truncating, so the value never exceeds 999999999.
        if (++count > 9) {
            return std::nullopt;
        }
        nanos = nanos * 10 + static_cast<std::uint32_t>(text[position] - '0');
        ++position;
    }
    // A "." with no digits after it is rejected.
    if (count == 0) {
        return std::nullopt;
    }
    for (; count < 9; ++count) {
        nanos *= 10;
    }
    return nanos;
}

// Returns minutes east of UTC. "Z" gives 0, and "-05:30" gives -(5*60+30) = -330. The hours must
// be at most 23 and the minutes at most 59.
std::optional<int> offset(std::string_view text, std::size_t& position) {
    if (expect(text, position, 'Z')) {
        return 0;
    }
    if (position >= text.size() || (text[position] != '+' && text[position] != '-')) {
        return std::nullopt;
    }
    int const sign = text[position++] == '-' ? -1 : 1;
    auto const hours = digits(text, position, 2);
    if (!hours || !expect(text, position, ':')) {
        return std::nullopt;
    }
    auto const minutes = digits(text, position, 2);
    if (!minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    return sign * (*hours * 60 + *minutes);
}

// Requires the exact shape YYYY-MM-DDTHH:MM:SS, then an optional fraction, then an offset, and
// nothing after that. The ranges are checked only once the whole shape has matched. A second of 60
// and a lowercase "t" are both rejected.
std::optional<OffsetDateTime> parse_parts(std::string_view text) {
    OffsetDateTime value;
    std::size_t position = 0;
    auto const year = digits(text, position, 4);
    if (!year || !expect(text, position, '-')) {
        return std::nullopt;
    }
    auto const month = digits(text, position, 2);
    if (!month || !expect(text, position, '-')) {
        return std::nullopt;
    }
    auto const day = digits(text, position, 2);
    if (!day || !expect(text, position, 'T')) {
        return std::nullopt;
    }
    auto const hour = digits(text, position, 2);
    if (!hour || !expect(text, position, ':')) {
        return std::nullopt;
    }
    auto const minute = digits(text, position, 2);
    if (!minute || !expect(text, position, ':')) {
        return std::nullopt;
    }
    auto const second = digits(text, position, 2);
    if (!second) {
        return std::nullopt;
    }
    // Without a fraction, nanosecond keeps OffsetDateTime's own default.
    if (expect(text, position, '.')) {
        auto const nanos = fraction(text, position);
        if (!nanos) {
            return std::nullopt;
        }
        value.nanosecond = *nanos;
    }
    auto const offset_minutes = offset(text, position);
    // Any characters after the offset make the whole text invalid.
    if (!offset_minutes || position != text.size()) {
        return std::nullopt;
    }
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    value.year = *year;
    value.month = *month;
    value.day = *day;
    value.hour = *hour;
    value.minute = *minute;
    value.second = *second;
    value.offset_minutes = *offset_minutes;
    return value;
}

// Every parse failure gives the same message, naming the expected format but not the part that
// failed.
Result<OffsetDateTime> read_date(json const& value) {
    auto text = runtime::read_string(value);
    if (!text) {
        return std::unexpected(text.error());
    }
    auto parsed = parse_offset_date_time(*text);
    if (!parsed) {
        return make_error(runtime::invalid_value_message(value, DATE_EXPECTATION));
    }
    return parsed;
}

// A non-string value fails with the string reader's error. The text is then matched without regard
// to letter case.
Result<ScheduleUnit> read_unit(json const& value) {
    auto text = runtime::read_string(value);
    if (!text) {
        return std::unexpected(text.error());
    }
    return parse_schedule_unit(*text);
}

Result<std::optional<std::uint8_t>> read_optional_u8(FieldReader const& fields,
                                                     std::string_view key) {
    return fields.optional(key, runtime::read_u8);
}

// Each of the seven keys is optional and must fit in a u8 when present. The first failing key in
// table order is the one reported.
Result<ScheduleIntervalParts> read_interval_parts(json const& value) {
    auto object = runtime::read_object(value);
    if (!object) {
        return std::unexpected(object.error());
    }
    FieldReader const fields(**object);
    ScheduleIntervalParts parts;
    // Pairs each key with a pointer into parts, so one loop fills every member.
    std::pair<char const*, std::optional<std::uint8_t>*> const keys[] = {
        {"year", &parts.year},       {"month", &parts.month}, {"day", &parts.day},
        {"weekday", &parts.weekday}, {"hour", &parts.hour},   {"minute", &parts.minute},
        {"second", &parts.second},
    };
    for (auto const& [key, target] : keys) {
        auto read = read_optional_u8(fields, key);
        if (!read) {
            return std::unexpected(read.error());
        }
        *target = *read;
    }
    return parts;
}

// "date" is required and is read first; "repeating" defaults to false.
Result<ScheduleRecord> read_at(FieldReader const& fields) {
    ScheduleAt at;
    auto date = fields.required("date", read_date);
    if (!date) {
        return std::unexpected(date.error());
    }
    at.date = *date;
    auto repeating = fields.or_default("repeating", runtime::read_bool, false);
    if (!repeating) {
        return std::unexpected(repeating.error());
    }
    at.repeating = *repeating;
    auto idle = fields.or_default("allowWhileIdle", runtime::read_bool, false);
    if (!idle) {
        return std::unexpected(idle.error());
    }
    at.allow_while_idle = *idle;
    return at;
}

// Here "interval" holds an object of parts. read_every uses the same key for a unit name.
Result<ScheduleRecord> read_interval(FieldReader const& fields) {
    ScheduleInterval interval;
    auto parts = fields.required("interval", read_interval_parts);
    if (!parts) {
        return std::unexpected(parts.error());
    }
    interval.interval = *parts;
    auto idle = fields.or_default("allowWhileIdle", runtime::read_bool, false);
    if (!idle) {
        return std::unexpected(idle.error());
    }
    interval.allow_while_idle = *idle;
    return interval;
}

// Both the unit and "count" are required, and count must fit in a u8.
Result<ScheduleRecord> read_every(FieldReader const& fields) {
    ScheduleEvery every;
    auto unit = fields.required("interval", read_unit);
    if (!unit) {
        return std::unexpected(unit.error());
    }
    every.interval = *unit;
    auto count = fields.required("count", runtime::read_u8);
    if (!count) {
        return std::unexpected(count.error());
    }
    every.count = *count;
    auto idle = fields.or_default("allowWhileIdle", runtime::read_bool, false);
    if (!idle) {
        return std::unexpected(idle.error());
    }
    every.allow_while_idle = *idle;
    return every;
}

// A u8 overload, separate from the text version in the records file because each lives in its own
// unnamed namespace.
json optional_json(std::optional<std::uint8_t> value) {
    return value ? json(*value) : json(nullptr);
}

// The date goes through format_offset_date_time, so it always has nine fraction digits, even if it
// was read without any.
json form_json(ScheduleAt const& at) {
    return {{"date", format_offset_date_time(at.date)},
            {"repeating", at.repeating},
            {"allowWhileIdle", at.allow_while_idle}};
}

json form_json(ScheduleInterval const& interval) {
    auto const& parts = interval.interval;
    json const inner = {
        {"year", optional_json(parts.year)},    {"month", optional_json(parts.month)},
        {"day", optional_json(parts.day)},      {"weekday", optional_json(parts.weekday)},
        {"hour", optional_json(parts.hour)},    {"minute", optional_json(parts.minute)},
        {"second", optional_json(parts.second)}};
    return {{"interval", inner}, {"allowWhileIdle", interval.allow_while_idle}};
}

// Writes the unit's own spelling, so input "TWOWEEKS" comes back as "twoWeeks".
json form_json(ScheduleEvery const& every) {
    return {{"interval", schedule_unit_name(every.interval)},
            {"count", every.count},
            {"allowWhileIdle", every.allow_while_idle}};
}

} // namespace

// Turns any failure of parse_parts into one generic error.
Result<OffsetDateTime> parse_offset_date_time(std::string_view text) {
    auto parsed = parse_parts(text);
    if (!parsed) {
        return make_error("invalid date and time");
    }
    return *parsed;
}

// The fixed part takes 29 characters for a four-digit year, which leaves room in the 48-byte
// buffer. The buffer is reused for the offset once the fixed part has been copied into text.
std::string format_offset_date_time(OffsetDateTime const& value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%09u", value.year,
                  value.month, value.day, value.hour, value.minute, value.second,
                  static_cast<unsigned>(value.nanosecond));
    std::string text = buffer;
    // A zero offset is always written as "Z", so an input of "+00:00" comes back as "Z".
    if (value.offset_minutes == 0) {
        return text + "Z";
    }
    // For example, -330 gives a magnitude of 330, which is written as "-05:30".
    int const magnitude = value.offset_minutes < 0 ? -value.offset_minutes : value.offset_minutes;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", value.offset_minutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return text + buffer;
}

// Lowercases ASCII letters and then needs an exact match. "TwoWeeks" and "twoweeks" both give
// TwoWeeks. The error quotes the text as it was given.
Result<ScheduleUnit> parse_schedule_unit(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    static constexpr std::pair<std::string_view, ScheduleUnit> UNITS[] = {
        {"year", ScheduleUnit::Year},         {"month", ScheduleUnit::Month},
        {"twoweeks", ScheduleUnit::TwoWeeks}, {"week", ScheduleUnit::Week},
        {"day", ScheduleUnit::Day},           {"hour", ScheduleUnit::Hour},
        {"minute", ScheduleUnit::Minute},     {"second", ScheduleUnit::Second},
    };
    for (auto const& [name, unit] : UNITS) {
        if (lower == name) {
            return unit;
        }
    }
    return make_error("unknown every kind '" + std::string(text) + "'");
}

// Gives the name each unit is written with. The final empty string is reached only for a value
// outside the enumerators.
std::string_view schedule_unit_name(ScheduleUnit unit) {
    switch (unit) {
    case ScheduleUnit::Year:
        return "year";
    case ScheduleUnit::Month:
        return "month";
    case ScheduleUnit::TwoWeeks:
        return "twoWeeks";
    case ScheduleUnit::Week:
        return "week";
    case ScheduleUnit::Day:
        return "day";
    case ScheduleUnit::Hour:
        return "hour";
    case ScheduleUnit::Minute:
        return "minute";
    case ScheduleUnit::Second:
        return "second";
    }
    return "";
}

// The option must be an object with exactly one key naming a form, and its value must be an
// object. For example, an object with both "at" and "every" has size 2 and is rejected.
Result<ScheduleRecord> read_schedule_record(json const& value) {
    auto object = runtime::read_object(value);
    if (!object) {
        return std::unexpected(object.error());
    }
    if ((*object)->size() != 1) {
        return make_error(runtime::invalid_value_message(value, "map with a single key"));
    }
    auto const& [form, inner] = *(*object)->begin();
    // The name is checked before its value, so an unknown name is reported even when its value is
    // not an object.
    if (form != "at" && form != "interval" && form != "every") {
        return make_error("unknown variant `" + form +
                          "`, expected one of `at`, `interval`, `every`");
    }
    auto inner_object = runtime::read_object(inner);
    if (!inner_object) {
        return std::unexpected(inner_object.error());
    }
    FieldReader const fields(**inner_object);
    if (form == "at") {
        return read_at(fields);
    }
    return form == "interval" ? read_interval(fields) : read_every(fields);
}

// Maps variant index 0, 1 and 2 to "at", "interval" and "every", and writes the matching form_json
// under that single key.
json schedule_to_json(ScheduleRecord const& schedule) {
    static constexpr char const* FORMS[] = {"at", "interval", "every"};
    return {{FORMS[schedule.index()],
             std::visit([](auto const& form) { return form_json(form); }, schedule)}};
}

} // namespace velmora::plugins::notification
