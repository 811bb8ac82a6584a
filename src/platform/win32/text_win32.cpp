/*
 * Converts between UTF-8 and the system's UTF-16. to_wide takes code points from decode_utf8 and
 * writes those above U+FFFF as surrogate pairs. to_utf8 joins each surrogate pair back into one
 * code point for append_utf8, and replaces a lone surrogate with U+FFFD.
 */
#include "platform/win32/text_win32.h"

#include "platform/utf8.h"

namespace velmora::platform::win32 {
namespace {

constexpr char32_t REPLACEMENT = U'\uFFFD';

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::wstring to_wide(std::string_view utf8) {
    std::wstring wide;
    // UTF-16 never needs more units than UTF-8 has bytes: one byte gives one unit, and four bytes
    // give two. So this one reserve covers the whole result.
    wide.reserve(utf8.size());
    for (char32_t const code_point : decode_utf8(utf8)) {
        if (code_point < 0x10000) {
            wide.push_back(static_cast<wchar_t>(code_point));
        } else {
            // For example, U+1F600 gives offset 0xF600, a high unit of 0xD800+0x3D = 0xD83D and a
            // low unit of 0xDC00+0x200 = 0xDE00.
            char32_t const offset = code_point - 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return wide;
}

std::string to_utf8(std::wstring_view wide) {
    std::string utf8;
    utf8.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // Going through char16_t keeps each unit within 0 to 0xFFFF, whatever the signedness of
        // wchar_t.
        char32_t const unit = static_cast<char16_t>(wide[i]);
        if (is_high_surrogate(unit) && i + 1 < wide.size() &&
            is_low_surrogate(static_cast<char16_t>(wide[i + 1]))) {
            char32_t const low = static_cast<char16_t>(wide[++i]);
            // Reverses the split: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            append_utf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(utf8, REPLACEMENT);
        } else {
            append_utf8(utf8, unit);
        }
    }
    return utf8;
}

} // namespace velmora::platform::win32
