/*
 * Turns JSON values from pages into C++ values or into error texts such as "invalid type: …,
 * expected …". Integers are first reduced to a sign and a magnitude, so one range check serves
 * every target type whether the JSON held a signed or an unsigned number. FieldReader borrows the
 * object it reads, so that object must outlive it.
 */
#include "runtime/json_reader.h"
#include "runtime/json_text.h"

#include <limits>

namespace velmora::runtime {
namespace {

using nlohmann::json;

// The integer held by an integral JSON number, widened so that every JSON integer fits.
struct WideInteger {
    bool negative;
    std::uint64_t magnitude;
};

// Unsigned integers are taken whole. Negative signed ones are negated in unsigned arithmetic,
// which also handles INT64_MIN, whose negation overflows int64 (it gives magnitude 2^63).
// Floating-point numbers, even 2.0, give nothing.
std::optional<WideInteger> integer_of(json const& value) {
    if (value.is_number_unsigned()) {
        return WideInteger{false, value.get<std::uint64_t>()};
    }
    if (value.is_number_integer()) {
        auto const signed_value = value.get<std::int64_t>();
        if (signed_value < 0) {
            return WideInteger{true, 0 - static_cast<std::uint64_t>(signed_value)};
        }
        return WideInteger{false, static_cast<std::uint64_t>(signed_value)};
    }
    return std::nullopt;
}

template <typename T> Result<T> read_integer(json const& value, std::string_view expected) {
    auto const integer = integer_of(value);
    if (!integer) {
        return make_error(invalid_type_message(value, expected));
    }
    if (integer->negative) {
        auto const limit = std::numeric_limits<T>::min();
        // The magnitude of the lowest value, computed without overflowing T.
        auto const lowest = limit < 0 ? static_cast<std::uint64_t>(-(limit + 1)) + 1 : 0;
        // For int32 the bound is 2147483648: -(limit + 1) is 2147483647, and one is added after
        // widening. For unsigned types the bound is 0, so any negative value, such as -1 for u8,
        // is an invalid value.
        if (integer->magnitude > lowest) {
            return make_error(invalid_value_message(value, expected));
        }
        // Unsigned wrap-around followed by the conversion yields the negative number: magnitude 5
        // becomes 2^64 - 5, which converts to -5 in T.
        return static_cast<T>(0 - integer->magnitude);
    }
    // A positive number out of range, such as 300 for u8, is reported as an invalid value, not an
    // invalid type.
    if (integer->magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return make_error(invalid_value_message(value, expected));
    }
    return static_cast<T>(integer->magnitude);
}

} // namespace

std::string describe_json_value(json const& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "integer `" + to_json_text(value) + "`";
    case json::value_t::number_float:
        return "floating point `" + to_json_text(value) + "`";
    case json::value_t::string:
        // Never throws: text that is not UTF-8 shows replacement characters.
        return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
    case json::value_t::binary:
        return "sequence";
    case json::value_t::object:
        return "map";
    case json::value_t::discarded:
        // Discarded values leave the switch and are described as "unknown value".
        break;
    }
    return "unknown value";
}

std::string invalid_type_message(json const& found, std::string_view expected) {
    return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value_message(json const& found, std::string_view expected) {
    return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string missing_field_message(std::string_view field) {
    return "missing field `" + std::string(field) + "`";
}

Result<std::string> read_string(json const& value) {
    if (!value.is_string()) {
        return make_error(invalid_type_message(value, "a string"));
    }
    return value.get<std::string>();
}

Result<double> read_f64(json const& value) {
    if (!value.is_number()) {
        return make_error(invalid_type_message(value, "f64"));
    }
    return value.get<double>();
}

Result<bool> read_bool(json const& value) {
    if (!value.is_boolean()) {
        return make_error(invalid_type_message(value, "a boolean"));
    }
    return value.get<bool>();
}

Result<std::int32_t> read_i32(json const& value) {
    return read_integer<std::int32_t>(value, "i32");
}
Result<std::int64_t> read_i64(json const& value) {
    return read_integer<std::int64_t>(value, "i64");
}
Result<std::uint8_t> read_u8(json const& value) {
    return read_integer<std::uint8_t>(value, "u8");
}
Result<std::uint32_t> read_u32(json const& value) {
    return read_integer<std::uint32_t>(value, "u32");
}

// The pointer refers into value, so it is valid only as long as value lives.
Result<json::array_t const*> read_array(json const& value) {
    if (!value.is_array()) {
        return make_error(invalid_type_message(value, "a sequence"));
    }
    return value.get_ptr<json::array_t const*>();
}

Result<json::object_t const*> read_object(json const& value) {
    if (!value.is_object()) {
        return make_error(invalid_type_message(value, "a map"));
    }
    return value.get_ptr<json::object_t const*>();
}

// The returned pointer refers into the borrowed object and is valid only as long as that object
// is.
json const* FieldReader::find(std::string_view key) const {
    auto const found = m_object.find(std::string(key));
    return found == m_object.end() ? nullptr : &found->second;
}

} // namespace velmora::runtime
