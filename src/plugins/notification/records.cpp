/*
 * Turns the JSON arguments of notify and register_action_types into records, and turns a
 * notification record back into JSON. Each object reader first requires a JSON object. It then
 * reads the keys in byte order through Fields, which stops at the first failure and reports only
 * that failure. Absent optional texts become nullopt, absent flags false, absent lists and the
 * extra object empty. An absent notification id is drawn from one random generator shared by all
 * threads.
 */
#include "plugins/notification/records.h"

#include "runtime/json_reader.h"

#include <mutex>
#include <random>

namespace velmora::plugins::notification {
namespace {

using nlohmann::json;
using runtime::FieldReader;

// Runs field reads in order into their targets and keeps the first failure; once a read has
// failed, the later ones do not run.
class Fields {
public:
    explicit Fields(json::object_t const& object) : m_reader(object) {}

    FieldReader const& reader() const { return m_reader; }

    // On success the target is overwritten. On failure the target keeps its default, the error is
    // kept for finish, and later takes do nothing.
    template <typename T, typename Read> void take(T& target, Read read) {
        if (m_error) {
            return;
        }
        auto value = read(m_reader);
        if (!value) {
            m_error = value.error();
            return;
        }
        target = std::move(*value);
    }

    // Returns the first error if one occurred, and the partly filled value is discarded. Otherwise
    // it returns the assembled value.
    template <typename T> Result<T> finish(T value) const {
        if (m_error) {
            return std::unexpected(*m_error);
        }
        return value;
    }

private:
    FieldReader m_reader;
    std::optional<Error> m_error;
};

// The returned lambdas keep the string_view key. Every caller passes a string literal, so the key
// stays valid.
auto optional_text(std::string_view key) {
    return [key](FieldReader const& fields) {
        return fields.optional(key, runtime::read_string);
    };
}

// An absent key gives false. A present key goes through read_bool and can fail.
auto flag(std::string_view key) {
    return [key](FieldReader const& fields) {
        return fields.or_default(key, runtime::read_bool, false);
    };
}

auto required_text(std::string_view key) {
    return [key](FieldReader const& fields) {
        return fields.required(key, runtime::read_string);
    };
}

// R is the list reader's Result type. Its value_type, the vector, gives the empty default when the
// key is absent.
template <typename Reader> auto list_field(std::string_view key, Reader reader) {
    return [key, reader](FieldReader const& fields) {
        auto read = runtime::list_reader(reader);
        using R = decltype(read(std::declval<json const&>()));
        return fields.or_default(key, read, typename R::value_type{});
    };
}

// The generator is seeded once and shared, so draws are serialized by the mutex. Its 32-bit output
// is cast to int32_t, so ids can be negative; for example, 4294967295 becomes -1.
std::int32_t random_id() {
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    std::scoped_lock const guard(lock);
    return static_cast<std::int32_t>(generator());
}

// A value that is not a string fails with the string reader's error. A string that does not parse
// fails with the invalid-value text followed by the parser's own message.
Result<config::Url> read_url(json const& value) {
    auto text = runtime::read_string(value);
    if (!text) {
        return std::unexpected(text.error());
    }
    auto url = config::Url::parse(*text);
    if (!url) {
        return make_error(runtime::invalid_value_message(value, "a URL") + ": " +
                          url.error().message);
    }
    return url;
}

// The tuple form is [id, url]. Any other length fails, for example ["a"] gives "invalid length 1,
// expected an attachment of 2 elements". The id is checked before the url.
Result<AttachmentRecord> attachment_from_array(json::array_t const& array) {
    if (array.size() != 2) {
        return make_error("invalid length " + std::to_string(array.size()) +
                          ", expected an attachment of 2 elements");
    }
    auto id = runtime::read_string(array[0]);
    if (!id) {
        return std::unexpected(id.error());
    }
    auto url = read_url(array[1]);
    if (!url) {
        return std::unexpected(url.error());
    }
    return AttachmentRecord{std::move(*id), std::move(*url)};
}

json optional_json(std::optional<std::string> const& value) {
    return value ? json(*value) : json(nullptr);
}

} // namespace

// Accepts either the two-element array or an object with a required "id" and "url". Any other JSON
// type is rejected with an invalid-type message.
Result<AttachmentRecord> read_attachment_record(json const& value) {
    if (value.is_array()) {
        return attachment_from_array(value.get_ref<json::array_t const&>());
    }
    if (!value.is_object()) {
        return make_error(runtime::invalid_type_message(value, "an attachment"));
    }
    FieldReader const fields(value.get_ref<json::object_t const&>());
    auto id = fields.required("id", runtime::read_string);
    if (!id) {
        return std::unexpected(id.error());
    }
    auto url = fields.required("url", read_url);
    if (!url) {
        return std::unexpected(url.error());
    }
    return AttachmentRecord{std::move(*id), std::move(*url)};
}

// Of several faulty keys, only the first one in the order below is reported.
Result<NotificationRecord> read_notification_record(json const& value) {
    auto object = runtime::read_object(value);
    if (!object) {
        return std::unexpected(object.error());
    }
    NotificationRecord record;
    Fields fields(**object);
    // Keys are read in byte order, so that of several faults the first key's is reported.
    fields.take(record.action_type_id, optional_text("actionTypeId"));
    fields.take(record.attachments, list_field("attachments", read_attachment_record));
    fields.take(record.auto_cancel, flag("autoCancel"));
    fields.take(record.body, optional_text("body"));
    fields.take(record.channel_id, optional_text("channelId"));
    fields.take(record.chronometer_count_down, flag("chronometerCountDown"));
    // When "extra" is present it must be an object, which is copied whole. When it is absent,
    // extra is an empty object.
    fields.take(record.extra, [](FieldReader const& reader) {
        auto read_extra = [](json const& extra) -> Result<json::object_t> {
            auto object = runtime::read_object(extra);
            if (!object) {
                return std::unexpected(object.error());
            }
            return **object;
        };
        return reader.or_default("extra", read_extra, json::object_t{});
    });
    fields.take(record.group, optional_text("group"));
    fields.take(record.group_summary, flag("groupSummary"));
    fields.take(record.icon, optional_text("icon"));
    fields.take(record.icon_color, optional_text("iconColor"));
    // A present id must read as an int32. Only an absent key draws a random id.
    fields.take(record.id, [](FieldReader const& reader) -> Result<std::int32_t> {
        json const* id = reader.find("id");
        return id ? runtime::read_i32(*id) : random_id();
    });
    fields.take(record.inbox_lines, list_field("inboxLines", runtime::read_string));
    fields.take(record.large_body, optional_text("largeBody"));
    fields.take(record.large_icon, optional_text("largeIcon"));
    fields.take(record.ongoing, flag("ongoing"));
    // The schedule's own errors, such as a wrong form name or a bad date, come back unchanged.
    fields.take(record.schedule, [](FieldReader const& reader) {
        return reader.optional("schedule", read_schedule_record);
    });
    fields.take(record.silent, flag("silent"));
    fields.take(record.sound, optional_text("sound"));
    fields.take(record.summary, optional_text("summary"));
    fields.take(record.title, optional_text("title"));
    fields.take(record.uses_chronometer, flag("usesChronometer"));
    fields.take(record.when, [](FieldReader const& reader) {
        return reader.optional("when", runtime::read_i64);
    });
    return fields.finish(std::move(record));
}

// "id" and "title" are required, and because of byte order a missing "id" is reported before a
// missing "title". Flags default to false.
Result<ActionRecord> read_action_record(json const& value) {
    auto object = runtime::read_object(value);
    if (!object) {
        return std::unexpected(object.error());
    }
    ActionRecord action;
    Fields fields(**object);
    fields.take(action.destructive, flag("destructive"));
    fields.take(action.foreground, flag("foreground"));
    fields.take(action.id, required_text("id"));
    fields.take(action.input, flag("input"));
    fields.take(action.input_button_title, optional_text("inputButtonTitle"));
    fields.take(action.input_placeholder, optional_text("inputPlaceholder"));
    fields.take(action.requires_authentication, flag("requiresAuthentication"));
    fields.take(action.title, required_text("title"));
    return fields.finish(std::move(action));
}

// The actions are read first. One bad action fails the whole type, and a missing "id" is reported
// only after all the keys before it have read.
Result<ActionTypeRecord> read_action_type_record(json const& value) {
    auto object = runtime::read_object(value);
    if (!object) {
        return std::unexpected(object.error());
    }
    ActionTypeRecord type;
    Fields fields(**object);
    fields.take(type.actions, list_field("actions", read_action_record));
    fields.take(type.allow_in_car_play, flag("allowInCarPlay"));
    fields.take(type.custom_dismiss_action, flag("customDismissAction"));
    fields.take(type.hidden_previews_body_placeholder,
                optional_text("hiddenPreviewsBodyPlaceholder"));
    fields.take(type.hidden_previews_show_subtitle, flag("hiddenPreviewsShowSubtitle"));
    fields.take(type.hidden_previews_show_title, flag("hiddenPreviewsShowTitle"));
    fields.take(type.id, required_text("id"));
    return fields.finish(std::move(type));
}

// Default nlohmann::json objects are std::map based, so the keys come out sorted whatever order is
// written here. Attachment URLs are written through href() and the schedule through
// schedule_to_json.
json notification_to_json(NotificationRecord const& record) {
    json attachments = json::array();
    for (auto const& attachment : record.attachments) {
        attachments.push_back({{"id", attachment.id}, {"url", attachment.url.href()}});
    }
    return {
        {"actionTypeId", optional_json(record.action_type_id)},
        {"attachments", std::move(attachments)},
        {"autoCancel", record.auto_cancel},
        {"body", optional_json(record.body)},
        {"channelId", optional_json(record.channel_id)},
        {"chronometerCountDown", record.chronometer_count_down},
        {"extra", record.extra},
        {"group", optional_json(record.group)},
        {"groupSummary", record.group_summary},
        {"icon", optional_json(record.icon)},
        {"iconColor", optional_json(record.icon_color)},
        {"id", record.id},
        {"inboxLines", record.inbox_lines},
        {"largeBody", optional_json(record.large_body)},
        {"largeIcon", optional_json(record.large_icon)},
        {"ongoing", record.ongoing},
        {"schedule", record.schedule ? schedule_to_json(*record.schedule) : json(nullptr)},
        {"silent", record.silent},
        {"sound", optional_json(record.sound)},
        {"summary", optional_json(record.summary)},
        {"title", optional_json(record.title)},
        {"usesChronometer", record.uses_chronometer},
        {"when", record.when ? json(*record.when) : json(nullptr)},
    };
}

} // namespace velmora::plugins::notification
