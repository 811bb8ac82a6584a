#pragma once

#include "config/url.h"
#include "platform/error.h"
#include "plugins/notification/schedule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::plugins::notification {

struct AttachmentRecord {
    std::string id;
    config::Url url;
};

// The "options" of "notify". Keys a page leaves out take the member defaults; "id" is random.
struct NotificationRecord {
    std::int32_t id = 0;
    std::optional<std::string> channel_id;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<ScheduleRecord> schedule;
    std::optional<std::string> large_body;
    std::optional<std::string> summary;
    std::optional<std::string> action_type_id;
    std::optional<std::string> group;
    bool group_summary = false;
    std::optional<std::string> sound;
    std::vector<std::string> inbox_lines;
    std::optional<std::string> icon;
    std::optional<std::string> large_icon;
    std::optional<std::string> icon_color;
    std::vector<AttachmentRecord> attachments;
    nlohmann::json::object_t extra;
    bool ongoing = false;
    bool auto_cancel = false;
    bool silent = false;
    std::optional<std::int64_t> when;
    bool uses_chronometer = false;
    bool chronometer_count_down = false;
};

// One button of an action type.
struct ActionRecord {
    std::string id;
    std::string title;
    bool requires_authentication = false;
    bool foreground = false;
    bool destructive = false;
    bool input = false;
    std::optional<std::string> input_button_title;
    std::optional<std::string> input_placeholder;
};

// A named set of buttons, registered with "register_action_types".
struct ActionTypeRecord {
    std::string id;
    std::vector<ActionRecord> actions;
    std::optional<std::string> hidden_previews_body_placeholder;
    bool custom_dismiss_action = false;
    bool allow_in_car_play = false;
    bool hidden_previews_show_title = false;
    bool hidden_previews_show_subtitle = false;
};

// The readers give the record or the reader's message ("missing field `id`", a wrong-type text).
[[nodiscard]] Result<AttachmentRecord> read_attachment_record(nlohmann::json const& value);
// A missing "id" becomes a random signed 32-bit integer.
[[nodiscard]] Result<NotificationRecord> read_notification_record(nlohmann::json const& value);
[[nodiscard]] Result<ActionRecord> read_action_record(nlohmann::json const& value);
[[nodiscard]] Result<ActionTypeRecord> read_action_type_record(nlohmann::json const& value);

// All 23 keys in byte order, absent values as null.
nlohmann::json notification_to_json(NotificationRecord const& record);

} // namespace velmora::plugins::notification
