#pragma once

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace velmora::plugins::notification {

// A date and time with its offset from UTC, as the page wrote it (no conversion to UTC).
struct OffsetDateTime {
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::uint32_t nanosecond = 0;
    int offset_minutes = 0;
    bool operator==(OffsetDateTime const&) const = default;
};

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", fraction of 1 to 9 digits.
[[nodiscard]] Result<OffsetDateTime> parse_offset_date_time(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS.nnnnnnnnn" then "Z" for a zero offset, else "+HH:MM" / "-HH:MM".
std::string format_offset_date_time(OffsetDateTime const& value);

enum class ScheduleUnit { Year, Month, TwoWeeks, Week, Day, Hour, Minute, Second };

// Matched after lower-casing; anything else is "unknown every kind '{}'" with the text as given.
[[nodiscard]] Result<ScheduleUnit> parse_schedule_unit(std::string_view text);
// "year", "month", "twoWeeks", "week", "day", "hour", "minute", "second".
std::string_view schedule_unit_name(ScheduleUnit unit);

struct ScheduleAt {
    OffsetDateTime date;
    bool repeating = false;
    bool allow_while_idle = false;
};

struct ScheduleIntervalParts {
    std::optional<std::uint8_t> year, month, day, weekday, hour, minute, second;
};

struct ScheduleInterval {
    ScheduleIntervalParts interval;
    bool allow_while_idle = false;
};

struct ScheduleEvery {
    ScheduleUnit interval = ScheduleUnit::Day;
    std::uint8_t count = 0;
    bool allow_while_idle = false;
};

// An object with exactly one of the keys "at", "interval", "every".
using ScheduleRecord = std::variant<ScheduleAt, ScheduleInterval, ScheduleEvery>;

[[nodiscard]] Result<ScheduleRecord> read_schedule_record(nlohmann::json const& value);
// {form: {every key of the form}}.
nlohmann::json schedule_to_json(ScheduleRecord const& schedule);

} // namespace velmora::plugins::notification
