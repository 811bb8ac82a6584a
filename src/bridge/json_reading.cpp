#include "bridge/json_reading.h"

namespace velmora::bridge {

Result<nlohmann::json> parse_json(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (nlohmann::json::exception const& error) {
        return make_error(error.what());
    }
}

} // namespace velmora::bridge
