/*
 * Reads an icon file in three steps. read_ico_directory checks the directory and splits the file
 * into per-image entries. pick_ico_entry chooses the entry that best fits a wanted size.
 * decode_ico_entry turns that entry into top-down rows of 4-byte pixels, holding a colour image
 * (absent for 1-bit bitmaps) and a mask that marks transparent pixels white. Every offset and size
 * is checked against the entry's bytes before they are read, and PNG sizes are checked before
 * decoding.
 */
#include "platform/gtk/ico_reader.h"

#include "platform/gtk/pixbuf_pixels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace velmora::platform {
namespace {

constexpr std::size_t DIRECTORY_HEADER_SIZE = 6;
constexpr std::size_t DIRECTORY_RECORD_SIZE = 16;
constexpr std::uint16_t ICON_RESOURCE_TYPE = 1;
constexpr std::uint32_t BITMAP_INFO_HEADER_SIZE = 40;
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t MAX_PALETTE_ENTRIES = 256;
constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 4> PNG_HEADER_CHUNK{'I', 'H', 'D', 'R'};
constexpr std::array<std::uint8_t, 4> PNG_END_CHUNK{'I', 'E', 'N', 'D'};
// A chunk's length, type and checksum around its data.
constexpr std::size_t PNG_CHUNK_FRAME = 12;
// Signature, then the header chunk's length, type, width and height.
constexpr std::size_t PNG_SIZE_END = 24;

// Callers check that offset + 2 (or + 4) lies within `bytes`.
std::uint16_t le16(std::span<std::uint8_t const> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t le32(std::span<std::uint8_t const> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint32_t be32(std::span<std::uint8_t const> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) << 24 |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 3]);
}

// The directory writes 256 as 0.
std::uint32_t directory_dimension(std::uint8_t value) {
    return value == 0 ? 256 : value;
}

std::uint64_t area(IcoEntry const& entry) {
    return static_cast<std::uint64_t>(entry.width) * entry.height;
}

bool is_png(std::span<std::uint8_t const> data) {
    return data.size() >= PNG_SIGNATURE.size() &&
           std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), data.begin());
}

// Every chunk up to the end chunk lies inside the entry. gdk-pixbuf takes a truncated PNG for a
// partly loaded one and reports no error, so the cut is found here.
bool png_chunks_complete(std::span<std::uint8_t const> data) {
    std::size_t offset = PNG_SIGNATURE.size();
    while (offset + PNG_CHUNK_FRAME <= data.size()) {
        // The end is computed in 64 bits, so a chunk length near 2^32 cannot wrap. Example: the
        // header chunk at offset 8 with length 13 ends at 8 + 12 + 13 = 33.
        std::uint64_t const end = std::uint64_t{offset} + PNG_CHUNK_FRAME + be32(data, offset);
        if (end > data.size()) {
            return false;
        }
        auto const type = data.subspan(offset + 4, PNG_END_CHUNK.size());
        if (std::equal(PNG_END_CHUNK.begin(), PNG_END_CHUNK.end(), type.begin())) {
            return true;
        }
        offset = static_cast<std::size_t>(end);
    }
    // A stream whose chunks fill the entry without reaching the end chunk also counts as cut.
    return false;
}

// 0 (black) where the pixel shows, 255 (white) where it does not, like a 1-bit bitmap read as
// 32-bit pixels.
void put_mask_pixel(std::uint8_t* pixel, bool transparent) {
    std::uint8_t const value = transparent ? 255 : 0;
    pixel[0] = value;
    pixel[1] = value;
    pixel[2] = value;
    pixel[3] = 0;
}

std::vector<std::uint8_t> colour_rows(std::span<std::uint8_t const> bottom_up, std::size_t width,
                                      std::size_t height, std::size_t stride) {
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        // Bitmap rows are stored bottom-up, so output row y comes from stored row height-1-y. Only
        // width*4 bytes are copied, which drops the row padding.
        auto const row = bottom_up.subspan((height - 1 - y) * stride, width * 4);
        std::copy(row.begin(), row.end(),
                  pixels.begin() + static_cast<std::ptrdiff_t>(y * width * 4));
    }
    return pixels;
}

std::vector<std::uint8_t> mask_rows(std::span<std::uint8_t const> bottom_up, std::size_t width,
                                    std::size_t height, std::size_t stride) {
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        auto const row = bottom_up.subspan((height - 1 - y) * stride, stride);
        for (std::size_t x = 0; x < width; ++x) {
            // Bits are read most significant first: pixel x is in byte x/8 under mask 0x80 >>
            // (x%8), and a set bit marks the pixel transparent. Example: x = 10 tests byte 1 with
            // mask 0x20.
            bool const transparent = (row[x / 8] & (0x80 >> (x % 8))) != 0;
            put_mask_pixel(&pixels[(y * width + x) * 4], transparent);
        }
    }
    return pixels;
}

Result<IcoImage> decode_bmp_entry(IcoEntry const& entry) {
    auto const data = entry.data;
    if (data.size() < BITMAP_INFO_HEADER_SIZE) {
        return make_error("icon bitmap header runs past its entry");
    }
    // These are bitmap info header fields at fixed offsets: width at 4, height at 8, planes at 12,
    // bit count at 14, compression at 16 and colours used at 32.
    std::uint32_t const header_size = le32(data, 0);
    auto const width = static_cast<std::int32_t>(le32(data, 4));
    auto const double_height = static_cast<std::int32_t>(le32(data, 8));
    std::uint16_t const planes = le16(data, 12);
    std::uint16_t const bit_count = le16(data, 14);
    std::uint32_t const compression = le32(data, 16);
    std::uint32_t const colours_used = le32(data, 32);
    // A header longer than 40 bytes is accepted; the palette and pixels are then found after the
    // whole header.
    if (header_size < BITMAP_INFO_HEADER_SIZE || header_size > data.size()) {
        return make_error("icon bitmap header has an invalid size");
    }
    // The height covers the colour image and the mask below it.
    if (width != static_cast<std::int64_t>(entry.width) ||
        double_height != 2 * static_cast<std::int64_t>(entry.height)) {
        return make_error("icon bitmap size disagrees with the icon directory");
    }
    if (planes != 1 || compression != BI_RGB || (bit_count != 32 && bit_count != 1) ||
        colours_used > MAX_PALETTE_ENTRIES) {
        return make_error("icon bitmap format is not supported");
    }
    // Without an explicit count, a 1-bit bitmap has a two-colour palette and a 32-bit bitmap has
    // none. Each palette entry takes 4 bytes.
    std::size_t const palette_entries = colours_used != 0 ? colours_used : bit_count == 1 ? 2 : 0;
    std::size_t const columns = entry.width;
    std::size_t const rows = entry.height;
    // Rows are padded to 4 bytes. For a 16-pixel-wide icon at 32 bits, the image stride is
    // (512+31)/32*4 = 64 and the mask stride is (16+31)/32*4 = 4. With a 40-byte header the mask
    // starts at 40 + 64*16 = 1064, and a 16-row entry needs 1128 bytes.
    std::size_t const image_stride = (columns * bit_count + 31) / 32 * 4;
    std::size_t const mask_stride = (columns + 31) / 32 * 4;
    std::size_t const image_offset = header_size + palette_entries * 4;
    std::size_t const mask_offset = image_offset + image_stride * rows;
    // One check covers the header, palette, colour rows and mask, because each region starts where
    // the one before it ends.
    if (mask_offset + mask_stride * rows > data.size()) {
        return make_error("icon bitmap pixels run past their entry");
    }
    IcoImage image{entry.width, entry.height, std::nullopt, {}};
    if (bit_count == 32) {
        // A 1-bit bitmap leaves colour empty; only its mask is decoded.
        image.colour = colour_rows(data.subspan(image_offset), columns, rows, image_stride);
    }
    image.mask = mask_rows(data.subspan(mask_offset), columns, rows, mask_stride);
    return image;
}

Result<IcoImage> decode_png_entry(IcoEntry const& entry) {
    auto const data = entry.data;
    if (data.size() < PNG_SIZE_END ||
        !std::equal(PNG_HEADER_CHUNK.begin(), PNG_HEADER_CHUNK.end(), data.begin() + 12)) {
        return make_error("icon PNG header runs past its entry");
    }
    // Checked before decoding, so a small entry cannot unpack into a huge image.
    if (be32(data, 16) != entry.width || be32(data, 20) != entry.height) {
        return make_error("icon PNG size disagrees with the icon directory");
    }
    if (!png_chunks_complete(data)) {
        return make_error("icon PNG runs past its entry");
    }
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", &error);
    if (!loader) {
        return make_error(std::string("icon PNG cannot be decoded: ") + error->message);
    }
    bool const written = gdk_pixbuf_loader_write(loader, data.data(), data.size(), &error);
    // A loader must be closed even after a failed write, or it complains when freed.
    bool const closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!written || !closed || !pixbuf) {
        return make_error(std::string("icon PNG cannot be decoded: ") +
                          (error ? error->message : "no image"));
    }
    // Only 8-bit RGB with three channels, or four with alpha, at the directory's size passes, so
    // the conversion below sees just that layout.
    if (gdk_pixbuf_get_width(pixbuf) != static_cast<int>(entry.width) ||
        gdk_pixbuf_get_height(pixbuf) != static_cast<int>(entry.height) ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_n_channels(pixbuf) != (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3)) {
        return make_error("icon PNG decodes to an unexpected layout");
    }
    IcoImage image{entry.width, entry.height, bgra_from_pixbuf(pixbuf), {}};
    // The mask has one 4-byte pixel per colour pixel. A pixel is transparent only when its fourth
    // byte is 0, so partly transparent pixels count as shown.
    image.mask.resize(image.colour->size());
    for (std::size_t i = 0; i < image.mask.size(); i += 4) {
        put_mask_pixel(&image.mask[i], (*image.colour)[i + 3] == 0);
    }
    return image;
}

} // namespace

Result<std::vector<IcoEntry>> read_ico_directory(std::span<std::uint8_t const> file) {
    if (file.size() < DIRECTORY_HEADER_SIZE) {
        return make_error("icon file is shorter than its header");
    }
    // The header holds a reserved word that must be 0, then type 1 for icons, then the image
    // count.
    if (le16(file, 0) != 0 || le16(file, 2) != ICON_RESOURCE_TYPE) {
        return make_error("not an icon file");
    }
    std::size_t const count = le16(file, 4);
    if (count == 0) {
        return make_error("icon file holds no image");
    }
    // The count is at most 65535, so this sum cannot overflow. Example: 3 images give a directory
    // ending at 6 + 3*16 = 54.
    std::size_t const directory_end = DIRECTORY_HEADER_SIZE + count * DIRECTORY_RECORD_SIZE;
    if (directory_end > file.size()) {
        return make_error("icon directory runs past the end of the file");
    }
    std::vector<IcoEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto const record =
            file.subspan(DIRECTORY_HEADER_SIZE + i * DIRECTORY_RECORD_SIZE, DIRECTORY_RECORD_SIZE);
        std::uint32_t const size = le32(record, 8);
        std::uint32_t const offset = le32(record, 12);
        // Image data may not overlap the header or the directory. The sum is widened to 64 bits,
        // so offset + size cannot wrap around the file size.
        if (size == 0 || offset < directory_end ||
            static_cast<std::uint64_t>(offset) + size > file.size()) {
            return make_error("icon entry " + std::to_string(i) + " lies outside the file");
        }
        // Bytes 0 and 1 of a record are the width and height; bytes 8 and 12 hold the data size
        // and offset read above.
        entries.push_back({directory_dimension(record[0]), directory_dimension(record[1]),
                           file.subspan(offset, size)});
    }
    return entries;
}

IcoEntry const& pick_ico_entry(std::span<IcoEntry const> entries, std::uint32_t width,
                               std::uint32_t height) {
    // An exact size match returns at once. Otherwise the pick is the smallest-area entry at least
    // as large in both dimensions, or failing that the largest-area entry, and ties keep the
    // earliest. Example: asking 32x32 from 16, 48 and 64 picks 48, while asking 128x128 picks 64.
    // entries must not be empty because front() is read first; read_ico_directory never returns an
    // empty list.
    IcoEntry const* larger = nullptr;
    IcoEntry const* largest = &entries.front();
    for (auto const& entry : entries) {
        if (entry.width == width && entry.height == height) {
            return entry;
        }
        if (entry.width >= width && entry.height >= height &&
            (!larger || area(entry) < area(*larger))) {
            larger = &entry;
        }
        if (area(entry) > area(*largest)) {
            largest = &entry;
        }
    }
    return larger ? *larger : *largest;
}

Result<IcoImage> decode_ico_entry(IcoEntry const& entry) {
    // The PNG signature decides the format. Anything else is decoded as a bitmap and is rejected
    // there if its header does not fit.
    return is_png(entry.data) ? decode_png_entry(entry) : decode_bmp_entry(entry);
}

} // namespace velmora::platform
