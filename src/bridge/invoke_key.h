#pragma once

#include "platform/error.h"

#include <string>

namespace velmora::bridge {

inline constexpr std::size_t INVOKE_KEY_LENGTH = 20;

// 16 bytes of the system random source as 20 characters of Z85; made once per process. It lives
// only in memory and in the bridge script. Any thread.
[[nodiscard]] Result<std::string> make_invoke_key();

} // namespace velmora::bridge
