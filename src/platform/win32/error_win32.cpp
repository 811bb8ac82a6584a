/*
 * Turns the system's failure codes into Error values. system_message asks FormatMessageW for the
 * system's own wide text, trims its line end and converts it to UTF-8, and the three builders
 * append the code as "(os error N)".
 */
#include "platform/win32/error_win32.h"

#include "platform/win32/text_win32.h"

#include <windows.h>

#include <memory>

namespace velmora::platform::win32 {
namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

} // namespace

std::string system_message(std::uint32_t code) {
    wchar_t* raw = nullptr;
    DWORD const length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    // unique_ptr calls LocalFree only on a non-null pointer, so the buffer is freed on every
    // return below.
    std::unique_ptr<wchar_t, LocalFreeDeleter> const owned(raw);
    if (length == 0 || !raw) {
        return "Unknown error " + std::to_string(code);
    }
    std::wstring_view text(raw, length);
    // System messages end in CR LF, at times after a space.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    return to_utf8(text);
}

Error error_from_code(std::uint32_t code) {
    return Error{system_message(code) + " (os error " + std::to_string(code) + ")"};
}

Error last_error() {
    return error_from_code(GetLastError());
}

// Looked up as unsigned but printed signed: 0x80070005 prints as -2147024891.
Error error_from_hresult(std::int32_t hresult) {
    return Error{system_message(static_cast<std::uint32_t>(hresult)) + " (os error " +
                 std::to_string(hresult) + ")"};
}

} // namespace velmora::platform::win32
