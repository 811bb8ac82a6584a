/*
 * Draws 16 bytes from the platform random source and returns them Z85-encoded as 20 characters. A
 * failed draw passes its error on.
 */
#include "bridge/invoke_key.h"

#include "bridge/z85.h"
#include "platform/system.h"

#include <array>
#include <cstdint>

namespace velmora::bridge {

Result<std::string> make_invoke_key() {
    std::array<std::uint8_t, 16> bytes{};
    if (auto drawn = platform::random_bytes(std::as_writable_bytes(std::span(bytes))); !drawn) {
        return std::unexpected(drawn.error());
    }
    return z85_encode(bytes);
}

} // namespace velmora::bridge
