/*
 * Reads just enough of a Brotli stream's bit-level header to confirm that a whole page went into
 * one final meta-block. BitReader yields fields least significant bit first. skip_window_bits
 * consumes WBITS, and then the ISLAST, ISLASTEMPTY, MNIBBLES and MLEN fields of the first
 * meta-block are read and compared with the uncompressed size. All steps consume the same reader,
 * so they must run in stream order.
 */
#include "stream_header.h"

#include <optional>
#include <string>

namespace velmora::asset_gen {
namespace {

// Brotli packs its header fields from the least significant bit of each byte up.
class BitReader {
public:
    explicit BitReader(std::span<std::uint8_t const> bytes) : m_bytes(bytes) {}

    std::optional<std::uint32_t> read(unsigned count) {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            // Running past the end yields nothing, and any bits already read for this field are
            // dropped.
            if (m_position / 8 >= m_bytes.size()) {
                return std::nullopt;
            }
            std::uint32_t const bit = (m_bytes[m_position / 8] >> (m_position % 8)) & 1U;
            // The i-th bit read becomes bit i of the result: 3 bits read at position 0 of byte
            // 0b110 give 0 | 2 | 4 = 6.
            value |= bit << i;
            ++m_position;
        }
        return value;
    }

private:
    std::span<std::uint8_t const> m_bytes;
    std::size_t m_position = 0;
};

// WBITS takes 1, 4 or 7 bits: 0 (16), then 3 bits n != 0 (17 + n), then 3 bits m (17 for 0,
// 8 + m otherwise, 1 being reserved).
Result<void> skip_window_bits(BitReader& bits) {
    auto const first = bits.read(1);
    // Each later read runs only if the earlier one gave the value that calls for it; an empty
    // optional compares unequal to any number.
    auto const large = first == 1U ? bits.read(3) : std::nullopt;
    auto const small = large == 0U ? bits.read(3) : std::nullopt;
    // Valid forms are a first bit of 0, a nonzero 3-bit value, or a 7-bit form whose last 3 bits
    // are not 1; what remains is the reserved value or a read that ran out.
    if (first == 0U || (large && *large != 0) || (small && *small != 1)) {
        return {};
    }
    if (small == 1U) {
        return make_error("the stream's window size is the reserved value");
    }
    return make_error("the stream ends inside its window size");
}

Result<std::size_t> read_meta_block_length(BitReader& bits) {
    auto const nibbles_code = bits.read(2);
    if (!nibbles_code) {
        return make_error("the stream ends inside the first meta-block header");
    }
    if (*nibbles_code == 3) {
        return make_error("the final meta-block is a metadata block");
    }
    // Codes 0, 1 and 2 mean 4, 5 and 6 nibbles, so code 1 reads 20 bits and a 1000-byte block is
    // stored as 999; at most 24 bits fit the uint32_t read.
    unsigned const nibbles = 4 + *nibbles_code;
    auto const length_minus_one = bits.read(4 * nibbles);
    if (!length_minus_one) {
        return make_error("the stream ends inside the first meta-block length");
    }
    return std::size_t{*length_minus_one} + 1;
}

} // namespace

Result<void> check_single_final_meta_block(std::span<std::uint8_t const> stream,
                                           std::size_t content_size) {
    BitReader bits(stream);
    if (auto const window = skip_window_bits(bits); !window) {
        return window;
    }
    auto const is_last = bits.read(1);
    // A missing bit also fails here, since an empty optional is not 1; ISLAST must be 1 and
    // ISLASTEMPTY 0.
    if (is_last != 1U) {
        return make_error("the first meta-block is not the final one");
    }
    auto const is_last_empty = bits.read(1);
    if (is_last_empty != 0U) {
        return make_error("the final meta-block is empty");
    }
    auto const length = read_meta_block_length(bits);
    if (!length) {
        return std::unexpected(length.error());
    }
    if (*length != content_size) {
        return make_error("the final meta-block holds " + std::to_string(*length) + " bytes, not " +
                          std::to_string(content_size));
    }
    return {};
}

} // namespace velmora::asset_gen
