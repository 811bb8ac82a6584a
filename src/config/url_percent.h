#pragma once

#include <string>
#include <string_view>

namespace velmora::config {

// The URL standard's percent-encode sets. Every set holds the C0 controls and all bytes above
// "~", so a UTF-8 text's non-ASCII characters are always encoded byte by byte.
enum class PercentEncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set);

// Appends the text with every byte of the set written as "%XX" (upper-case hex).
void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set);

// The value of a hexadecimal digit, or -1 for any other character.
int hex_digit_value(int c);

// Turns every "%XX" with two hex digits into its byte; any other "%" stays.
std::string percent_decode(std::string_view text);

} // namespace velmora::config
