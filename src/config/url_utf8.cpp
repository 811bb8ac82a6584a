/*
 * Returns 1 for ASCII and continuation bytes; otherwise the high bits of the lead byte give 2, 3
 * or 4.
 */
#include "config/url_utf8.h"

namespace velmora::config {

std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    return lead < 0xF0 ? 3 : 4;
}

} // namespace velmora::config
