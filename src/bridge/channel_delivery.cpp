/*
 * Turns a channel payload into the script that runs a page callback, and answers the command the
 * page uses to fetch payloads that did not fit inline. Raw bytes up to 1023 and JSON text up to
 * 8191 bytes go inline. Any other body is parked in the store, and the script fetches it by
 * number. fetch_channel_data then takes it out of the store, once.
 */
#include "bridge/channel_delivery.h"
#include "runtime/json_text.h"

#include "bridge/answers.h"
#include "bridge/decimal.h"
#include "config/names.h"
#include "bridge/protocol_message.h"

#include <algorithm>

namespace velmora::bridge {
namespace {

std::string internals() {
    return std::string("window.") + names::BRIDGE_INTERNALS;
}

std::string inline_raw_script(std::uint32_t id, runtime::RawBytes const& bytes) {
    // Bytes are written as a decimal array literal, so bytes 1 and 255 give new
    // Uint8Array([1,255]).buffer and the callback receives an ArrayBuffer.
    std::string script = internals() + ".runCallback(" + std::to_string(id) + ", new Uint8Array([";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        script += (i == 0 ? "" : ",") + std::to_string(bytes[i]);
    }
    return script + "]).buffer)";
}

std::string fetch_script(std::uint32_t id, std::uint32_t number) {
    // The number travels in the header that fetch_channel_data reads back; a failed fetch is only
    // logged to the console.
    nlohmann::json options = {{"headers", {{names::CHANNEL_ID_HEADER, std::to_string(number)}}}};
    return internals() + ".invoke(" +
           runtime::to_json_text(nlohmann::json(names::FETCH_CHANNEL_DATA_COMMAND)) + ", null, " +
           runtime::to_json_text(options) + ").then((response) => " + internals() +
           ".runCallback(" + std::to_string(id) + ", response)).catch(console.error)";
}

} // namespace

std::string channel_delivery_script(std::uint32_t callback_id, runtime::SuccessBody body,
                                    ChannelDataStore& store) {
    if (auto const* raw = std::get_if<runtime::RawBytes>(&body);
        raw && raw->size() <= MAX_INLINE_RAW_BYTES) {
        return inline_raw_script(callback_id, *raw);
    }
    if (auto const* json = std::get_if<runtime::JsonText>(&body);
        json && json->text.size() <= MAX_INLINE_JSON_BYTES) {
        return run_callback_script(callback_id, json->text);
    }
    return fetch_script(callback_id, store.store(std::move(body)));
}

runtime::InvokeAnswer
fetch_channel_data(std::map<std::string, std::string> const& lower_cased_headers,
                   ChannelDataStore& store) {
    // Headers arrive lower-cased, so the name is lowered before the lookup. A missing value, a
    // value that is not visible ASCII and an unparsable value all get the same error.
    auto header = lower_cased_headers.find(ascii_lowercase(names::CHANNEL_ID_HEADER));
    if (header == lower_cased_headers.end() || !is_visible_ascii(header->second)) {
        return runtime::error_answer("missing channel id header");
    }
    auto number = parse_u32_decimal(header->second);
    if (!number) {
        return runtime::error_answer("missing channel id header");
    }
    auto body = store.take(*number);
    if (!body) {
        return runtime::error_answer("data not found");
    }
    return std::move(*body);
}

} // namespace velmora::bridge
