#pragma once

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::runtime {

// Readers of untrusted JSON values. Each gives the value or the reader's message, worded the way
// pages already know it: "invalid type: string \"x\", expected a boolean", "missing field `id`".

// The value as the messages name it: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(nlohmann::json const& value);
std::string invalid_type_message(nlohmann::json const& found, std::string_view expected);
std::string invalid_value_message(nlohmann::json const& found, std::string_view expected);
std::string missing_field_message(std::string_view field);

[[nodiscard]] Result<std::string> read_string(nlohmann::json const& value);
[[nodiscard]] Result<bool> read_bool(nlohmann::json const& value);
// Integers must be JSON integers (no fraction, no exponent) within the type's range.
[[nodiscard]] Result<std::int32_t> read_i32(nlohmann::json const& value);
[[nodiscard]] Result<std::int64_t> read_i64(nlohmann::json const& value);
[[nodiscard]] Result<std::uint8_t> read_u8(nlohmann::json const& value);
[[nodiscard]] Result<std::uint32_t> read_u32(nlohmann::json const& value);
// Any JSON number.
[[nodiscard]] Result<double> read_f64(nlohmann::json const& value);
// The value itself when it is an array / an object.
[[nodiscard]] Result<nlohmann::json::array_t const*> read_array(nlohmann::json const& value);
[[nodiscard]] Result<nlohmann::json::object_t const*> read_object(nlohmann::json const& value);

// A reader of arrays whose every element the element reader accepts; the first element that it
// refuses gives the message.
template <typename Reader> auto list_reader(Reader reader) {
    return [reader](nlohmann::json const& value) {
        using T = typename decltype(reader(std::declval<nlohmann::json const&>()))::value_type;
        using R = Result<std::vector<T>>;
        auto array = read_array(value);
        if (!array) {
            return R(std::unexpected(array.error()));
        }
        std::vector<T> list;
        for (nlohmann::json const& element : **array) {
            auto read = reader(element);
            if (!read) {
                return R(std::unexpected(read.error()));
            }
            list.push_back(std::move(*read));
        }
        return R(std::move(list));
    };
}

// Reads the fields of one JSON object by key; unknown keys are ignored.
class FieldReader {
public:
    explicit FieldReader(nlohmann::json::object_t const& object) : m_object(object) {}

    // The value under the key, or nullptr when the key is absent.
    nlohmann::json const* find(std::string_view key) const;
    // A required field: "missing field `{}`" when absent, the reader's message when unreadable.
    template <typename Reader> auto required(std::string_view key, Reader reader) const {
        using R = decltype(reader(std::declval<nlohmann::json const&>()));
        nlohmann::json const* value = find(key);
        return value ? reader(*value) : R(make_error(missing_field_message(key)));
    }
    // A field that may be absent or null; both give nothing.
    template <typename Reader> auto optional(std::string_view key, Reader reader) const {
        using T = typename decltype(reader(std::declval<nlohmann::json const&>()))::value_type;
        using R = Result<std::optional<T>>;
        nlohmann::json const* value = find(key);
        if (!value || value->is_null()) {
            return R(std::optional<T>{});
        }
        auto read = reader(*value);
        return read ? R(std::optional<T>(std::move(*read))) : R(std::unexpected(read.error()));
    }
    // A field that may be absent (giving the fallback) but, when present, must read; null included.
    template <typename Reader, typename T>
    auto or_default(std::string_view key, Reader reader, T fallback) const {
        using R = decltype(reader(std::declval<nlohmann::json const&>()));
        nlohmann::json const* value = find(key);
        return value ? reader(*value) : R(std::move(fallback));
    }

private:
    nlohmann::json::object_t const& m_object;
};

} // namespace velmora::runtime
