#pragma once

#include "platform/error.h"

#include <cstdint>
#include <span>
#include <string>

namespace velmora::bridge {

// ZeroMQ's Z85: every 4 bytes, read as a big-endian number, become 5 characters. Fails when the
// byte count is not a multiple of 4.
[[nodiscard]] Result<std::string> z85_encode(std::span<std::uint8_t const> bytes);

} // namespace velmora::bridge
