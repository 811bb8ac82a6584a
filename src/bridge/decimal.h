#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::bridge {

// An unsigned 32-bit decimal number as headers carry it: digits only, a leading "+" allowed.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

} // namespace velmora::bridge
