/*
 * Turns UTF-8 into the UTF-16 that wide Win32 calls take: each decoded code point below 0x10000
 * becomes one unit, and any higher one becomes a surrogate pair.
 */
#include "platform/win32/wide_text.h"

#include "platform/utf8.h"

namespace velmora::platform {

std::wstring to_wide(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char32_t const code_point : decode_utf8(text)) {
        if (code_point < 0x10000) {
            wide.push_back(static_cast<wchar_t>(code_point));
        } else {
            // Example: U+1F600 gives offset 0xF600, so the high unit is 0xD83D and the low unit is
            // 0xDE00.
            char32_t const offset = code_point - 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return wide;
}

} // namespace velmora::platform
