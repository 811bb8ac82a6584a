/*
 * Turns one Brotli stream into a fresh byte buffer by feeding the whole input to the streaming
 * decoder at once and growing the output buffer each time the decoder runs out of room. The
 * decoder state is owned by a unique_ptr, so it is destroyed on every return.
 */
#include "config/brotli_stream.h"

#include <brotli/decode.h>

#include <memory>

namespace velmora::config {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// Doubles, from a small floor so an empty first buffer grows too.
std::size_t grown(std::size_t size) {
    // For example 0 or 40 becomes 128, 64 becomes 128 and 100 becomes 200.
    return size < 64 ? 128 : size * 2;
}

} // namespace

std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<std::uint8_t const> stream) {
    // Null allocator arguments select the decoder's default allocator.
    Decoder const decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) {
        return std::nullopt;
    }
    // A page compresses well, so its stored length is a floor for the first buffer.
    std::vector<std::uint8_t> out(stream.size());
    std::size_t written = 0;
    // The whole stream is offered at once, so a later request for more input can only mean the
    // stream is truncated.
    std::size_t available_in = stream.size();
    std::uint8_t const* next_in = stream.data();
    for (;;) {
        std::size_t available_out = out.size() - written;
        // Recomputed each pass because the resize below may move the buffer.
        std::uint8_t* next_out = out.data() + written;
        BrotliDecoderResult const result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // The decoder lowers available_out by what it wrote, e.g. a 100-byte buffer with nothing
        // left free gives written = 100.
        written = out.size() - available_out;
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Bytes left after the end of the stream make the whole input invalid.
            if (available_in != 0) {
                return std::nullopt;
            }
            out.resize(written);
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            // resize keeps the bytes already written; the loop then resumes at that offset.
            out.resize(grown(out.size()));
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        case BROTLI_DECODER_RESULT_ERROR:
            return std::nullopt;
        }
    }
}

} // namespace velmora::config
