/*
 * Decodes image files into RGBA. A PNG goes straight to the PNG/BMP decoder. An ICO's directory is
 * scanned for its largest entry, which is either a PNG or a headerless bitmap. A bitmap entry is
 * rebuilt into a BMP file with a file header and a halved height, then given alpha from its AND
 * mask unless it is 32-bit with real alpha. Sizes read from the file are checked against its
 * length before use.
 */
#include "plugins/core/image_decoding.h"

#include "plugins/core/stb_image_decoder.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace velmora::plugins {
namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t ICO_HEADER_SIZE = 6;
constexpr std::size_t ICO_RECORD_SIZE = 16;
constexpr std::size_t BMP_FILE_HEADER_SIZE = 14;
constexpr std::uint32_t BITMAP_INFO_HEADER_SIZE = 40;
constexpr std::uint32_t BI_RGB = 0;

// These readers do no bounds checks; callers must first make sure that at+1 or at+3 lies inside
// the span.
std::uint16_t le16(std::span<std::uint8_t const> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t le32(std::span<std::uint8_t const> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void put_le32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

bool starts_with(std::span<std::uint8_t const> bytes, std::span<std::uint8_t const> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool is_ico(std::span<std::uint8_t const> file) {
    // An ICO header begins with a reserved 0 and type 1, so cursor files, which are type 2, are
    // refused.
    return file.size() >= ICO_HEADER_SIZE && le16(file, 0) == 0 && le16(file, 2) == 1;
}

// The largest image of the directory (by area, then by colour depth).
Result<std::span<std::uint8_t const>> largest_ico_entry(std::span<std::uint8_t const> file) {
    std::size_t const count = le16(file, 4);
    // count is at most 65535, so this sum cannot overflow; for example, 3 entries end the
    // directory at 6 + 48 = 54 bytes.
    std::size_t const directory_end = ICO_HEADER_SIZE + count * ICO_RECORD_SIZE;
    if (count == 0 || directory_end > file.size()) {
        return make_error("the icon file's directory is empty or truncated");
    }
    std::span<std::uint8_t const> best;
    std::uint64_t best_rank = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto const record = file.subspan(ICO_HEADER_SIZE + i * ICO_RECORD_SIZE, ICO_RECORD_SIZE);
        std::uint64_t const size = le32(record, 8);
        std::uint64_t const offset = le32(record, 12);
        // Offset and size are widened to 64 bits, so their sum cannot wrap before it is compared
        // with the file size.
        if (size == 0 || offset + size > file.size()) {
            return make_error("icon entry " + std::to_string(i) + " lies outside the file");
        }
        // The directory writes 256 as 0.
        std::uint64_t const width = record[0] == 0 ? 256 : record[0];
        std::uint64_t const height = record[1] == 0 ? 256 : record[1];
        // Area sits above bit 16 and the bit count (record bytes 6-7) sits below it, so depth only
        // breaks ties. A 32x32 entry at 32 bits ranks 1024<<16|32, above the same size at 8 bits;
        // among equal ranks the first entry is kept.
        std::uint64_t const rank = (width * height) << 16 | le16(record, 6);
        if (best.empty() || rank > best_rank) {
            best = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
            best_rank = rank;
        }
    }
    return best;
}

// Whether any of these 32-bit pixels has an alpha byte other than zero.
bool has_alpha(std::span<std::uint8_t const> pixels) {
    // Alpha is the fourth byte of each 32-bit pixel, so the scan starts at index 3 and steps by 4.
    for (std::size_t at = 3; at < pixels.size(); at += 4) {
        if (pixels[at] != 0) {
            return true;
        }
    }
    return false;
}

void make_opaque(platform::RgbaImage& image) {
    for (std::size_t at = 3; at < image.pixels.size(); at += 4) {
        image.pixels[at] = 255;
    }
}

// Clears the alpha of every pixel that the bottom-up AND mask marks transparent.
void apply_mask(platform::RgbaImage& image, std::span<std::uint8_t const> mask) {
    // Mask rows hold one bit per pixel, padded to 4 bytes; a 20-pixel row takes (20+31)/32*4 = 4
    // bytes.
    std::size_t const stride = (std::size_t{image.width} + 31) / 32 * 4;
    for (std::size_t y = 0; y < image.height; ++y) {
        // Image row y is read from mask row height-1-y because the mask is stored bottom-up; a set
        // bit, most significant bit first, clears that pixel.
        auto const row = mask.subspan((image.height - 1 - y) * stride, stride);
        for (std::size_t x = 0; x < image.width; ++x) {
            if (row[x / 8] & (0x80 >> (x % 8))) {
                image.pixels[(y * image.width + x) * 4 + 3] = 0;
            }
        }
    }
}

// An icon's bitmap entry: a bitmap without file header whose height counts the colour image and
// the mask below it. Given a file header and its true height, it decodes as a BMP file.
Result<platform::RgbaImage> decode_ico_bitmap(std::span<std::uint8_t const> dib) {
    if (dib.size() < BITMAP_INFO_HEADER_SIZE) {
        return make_error("the icon bitmap's header is truncated");
    }
    // Offsets 4, 8, 14, 16 and 32 are the BITMAPINFOHEADER's width, height, bit count, compression
    // and colours-used fields.
    std::uint32_t const header_size = le32(dib, 0);
    auto const width = static_cast<std::int32_t>(le32(dib, 4));
    auto const double_height = static_cast<std::int32_t>(le32(dib, 8));
    std::uint16_t const bit_count = le16(dib, 14);
    std::uint32_t const colours_used = le32(dib, 32);
    // Only uncompressed bitmaps pass. Their height must be positive and even, so top-down
    // (negative) heights are refused, and the palette may hold at most 256 colours.
    if (header_size < BITMAP_INFO_HEADER_SIZE || header_size > dib.size() || width <= 0 ||
        double_height <= 0 || double_height % 2 != 0 || le32(dib, 16) != BI_RGB ||
        colours_used > 256) {
        return make_error("the icon bitmap's format is not supported");
    }
    auto const height = static_cast<std::uint32_t>(double_height / 2);
    if (!image_size_allowed(static_cast<std::uint32_t>(width), height)) {
        return make_error("the icon bitmap is too large");
    }
    // With no colours-used count, depths up to 8 bits carry a full palette of 2^bits entries (256
    // for 8-bit), and deeper bitmaps carry none.
    std::uint64_t const palette = colours_used != 0 ? colours_used
                                  : bit_count <= 8  ? std::uint64_t{1} << bit_count
                                                    : 0;
    std::uint64_t const colour_stride =
        (std::uint64_t{static_cast<std::uint32_t>(width)} * bit_count + 31) / 32 * 4;
    std::uint64_t const mask_stride =
        (std::uint64_t{static_cast<std::uint32_t>(width)} + 31) / 32 * 4;
    // The mask follows the header, the 4-byte palette entries and the colour rows; for example,
    // 16x16 at 32 bits gives 40 + 0 + 64*16 = 1064.
    std::uint64_t const mask_offset = header_size + palette * 4 + colour_stride * height;
    if (mask_offset + mask_stride * height > dib.size()) {
        return make_error("the icon bitmap's pixels run past its entry");
    }
    // The 14-byte BMP file header holds "BM", the total size at offset 2, and at offset 10 the
    // pixel-data offset past header and palette.
    std::vector<std::uint8_t> file(BMP_FILE_HEADER_SIZE, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_le32(file, 2, static_cast<std::uint32_t>(BMP_FILE_HEADER_SIZE + dib.size()));
    put_le32(file, 10,
             static_cast<std::uint32_t>(BMP_FILE_HEADER_SIZE + header_size + palette * 4));
    file.insert(file.end(), dib.begin(), dib.end());
    // The copied header's height (offset 8) is replaced with the true height, so the decoder reads
    // the colour rows and not the mask.
    put_le32(file, BMP_FILE_HEADER_SIZE + 8, height);
    auto image = decode_png_or_bmp(file);
    if (!image) {
        return image;
    }
    // A 32-bit entry carries its own alpha unless every alpha byte is zero, as in icons drawn
    // before alpha existed; those and shallower entries take their alpha from the mask.
    auto const colour = dib.subspan(static_cast<std::size_t>(header_size + palette * 4),
                                    static_cast<std::size_t>(colour_stride * height));
    // make_opaque runs first, so every pixel the mask does not clear ends up fully opaque.
    if (bit_count < 32 || !has_alpha(colour)) {
        make_opaque(*image);
        apply_mask(*image, dib.subspan(static_cast<std::size_t>(mask_offset)));
    }
    return image;
}

} // namespace

Result<platform::RgbaImage> decode_image(std::span<std::uint8_t const> file) {
    if (starts_with(file, PNG_SIGNATURE)) {
        return decode_png_or_bmp(file);
    }
    if (!is_ico(file)) {
        return make_error("the image format is not supported: expected PNG or ICO");
    }
    auto const entry = largest_ico_entry(file);
    if (!entry) {
        return std::unexpected(entry.error());
    }
    // An ICO entry that starts with the PNG signature is decoded as PNG; any other entry is
    // treated as a bitmap.
    return starts_with(*entry, PNG_SIGNATURE) ? decode_png_or_bmp(*entry)
                                              : decode_ico_bitmap(*entry);
}

} // namespace velmora::plugins
