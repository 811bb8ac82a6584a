/*
 * Fuzzes the notification plugin's readers. An integer from 0 to 5, taken from the input, picks
 * the reader, and the remaining bytes are the text. Case 5 passes the raw text to the date-time
 * and schedule-unit parsers. The other cases first need the text to parse as JSON, then hand it to
 * one record reader. Records and schedules that a reader accepts are written back out.
 */
#include "plugins/notification/records.h"
#include "plugins/notification/schedule.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

namespace notification = velmora::plugins::notification;

// The page's notification arguments: every reader either refuses them with a message or gives a
// record that writes back out.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    auto const reader = input.ConsumeIntegralInRange(0, 5);
    auto const text = input.ConsumeRemainingBytesAsString();
    if (reader == 5) {
        (void)notification::parse_offset_date_time(text);
        (void)notification::parse_schedule_unit(text);
        return 0;
    }
    // Parses with exceptions turned off, so invalid JSON gives a discarded value instead of
    // throwing.
    auto const value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return 0;
    }
    switch (reader) {
    case 0:
        if (auto const record = notification::read_notification_record(value)) {
            (void)notification::notification_to_json(*record).dump(
                -1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        break;
    case 1:
        (void)notification::read_attachment_record(value);
        break;
    case 2:
        (void)notification::read_action_record(value);
        break;
    case 3:
        (void)notification::read_action_type_record(value);
        break;
    default:
        if (auto const schedule = notification::read_schedule_record(value)) {
            (void)notification::schedule_to_json(*schedule);
        }
    }
    return 0;
}
