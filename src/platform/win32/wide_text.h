#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// UTF-8 as UTF-16 for the wide Win32 calls; each invalid sequence becomes one U+FFFD.
std::wstring to_wide(std::string_view text);

} // namespace velmora::platform
