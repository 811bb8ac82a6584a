#pragma once

#include <string>
#include <string_view>

namespace velmora::platform::win32 {

// UTF-8 as the system's UTF-16; each invalid UTF-8 sequence becomes one U+FFFD.
std::wstring to_wide(std::string_view utf8);

// The system's UTF-16 as UTF-8; each unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view wide);

} // namespace velmora::platform::win32
