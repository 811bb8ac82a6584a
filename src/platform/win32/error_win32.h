#pragma once

#include "platform/error.h"

#include <cstdint>
#include <string>

namespace velmora::platform::win32 {

// The system's message for a Win32 error code or an HRESULT, without its line end.
std::string system_message(std::uint32_t code);

// The one place that turns the system's failure codes into our Error:
// "<message> (os error <code>)", the code as the system gives it (an HRESULT as a signed number).
Error error_from_code(std::uint32_t code);
Error last_error();
Error error_from_hresult(std::int32_t hresult);

} // namespace velmora::platform::win32
