/*
 * Tests the ICO reader. read_ico_directory parses the 6-byte header and the 16-byte entry records
 * into IcoEntry values whose data views into the file. pick_ico_entry chooses an entry for a
 * wanted size. decode_ico_entry turns a 32-bit or 1-bit bitmap entry, or a PNG entry, into
 * top-down pixels and a mask. The helpers build little-endian files byte by byte, and the
 * committed icon tests read the real icon from the source tree.
 */
#include "platform/gtk/ico_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;

// Little-endian: low byte first. Only the low 16 bits of value are written.
void put_le16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Writes the low half, then the high half, giving four little-endian bytes.
void put_le32(Bytes& bytes, std::uint32_t value) {
    put_le16(bytes, value & 0xffff);
    put_le16(bytes, value >> 16);
}

void append(Bytes& bytes, Bytes const& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// An .ico file with one square entry per image; side 0 stands for 256.
Bytes ico_file(std::vector<std::pair<std::uint8_t, Bytes>> const& images) {
    // Header: reserved 0, type 1 (icon) and the entry count.
    Bytes file;
    put_le16(file, 0);
    put_le16(file, 1);
    put_le16(file, static_cast<std::uint32_t>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte record per image. With two images
    // that is 6 + 32 = 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (auto const& [side, data] : images) {
        // Width, height, palette count 0 and reserved 0, then planes 1, 32 bits, data size and
        // data offset.
        file.insert(file.end(), {side, side, 0, 0});
        put_le16(file, 1);
        put_le16(file, 32);
        put_le32(file, static_cast<std::uint32_t>(data.size()));
        put_le32(file, offset);
        offset += static_cast<std::uint32_t>(data.size());
    }
    for (auto const& image : images) {
        append(file, image.second);
    }
    return file;
}

struct BitmapHeader {
    std::uint32_t header_size = 40;
    std::int32_t width = 2;
    // Twice the side of 2, because the entry's bitmap stacks the colour image and the mask.
    std::int32_t height = 4; // colour image and mask
    std::uint16_t bit_count = 32;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
};

Bytes bitmap_header(BitmapHeader const& h) {
    Bytes bytes;
    put_le32(bytes, h.header_size);
    put_le32(bytes, static_cast<std::uint32_t>(h.width));
    put_le32(bytes, static_cast<std::uint32_t>(h.height));
    put_le16(bytes, 1);
    put_le16(bytes, h.bit_count);
    put_le32(bytes, h.compression);
    // Zero-fills the image-size and resolution fields up to offset 32: 20 bytes written + 12 = 32.
    // The last two fields bring the header to 40 bytes.
    bytes.resize(32);
    put_le32(bytes, h.colours_used);
    put_le32(bytes, 0);
    return bytes;
}

// Rows are stored bottom-up: the bottom row (pixels 3 and 4) comes first. Mask rows are padded
// to four bytes; the top row hides its left pixel, the bottom row its right one.
Bytes const BOTTOM_UP_COLOUR{31, 32, 33, 34, 41, 42, 43, 44, 11, 12, 13, 14, 21, 22, 23, 24};
// One bit per pixel, high bit first: 0x40 sets the second pixel and 0x80 the first. Each row is
// padded with three zero bytes.
Bytes const BOTTOM_UP_MASK{0x40, 0, 0, 0, 0x80, 0, 0, 0};
// Four bytes per pixel, top row first: hidden pixels read 255,255,255,0 and shown ones all zeros.
// That is top-left and bottom-right hidden.
Bytes const TOP_DOWN_MASK{255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};

Bytes two_by_two_bmp(BitmapHeader const& header = {}) {
    Bytes entry = bitmap_header(header);
    append(entry, BOTTOM_UP_COLOUR);
    append(entry, BOTTOM_UP_MASK);
    return entry;
}

Bytes read_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file. A file that cannot be opened gives no bytes.
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes committed_icon() {
    return read_file(std::string(VELMORA_SOURCE_DIR) + "/icons/icon.ico");
}

TEST(IcoDirectory, ListsEveryEntryWithItsDataInsideTheFile) {
    Bytes const first(40, 1);
    Bytes const second(50, 2);
    Bytes const file = ico_file({{16, first}, {0, second}});

    auto const entries = read_ico_directory(file);

    ASSERT_TRUE(entries) << entries.error().message;
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].width, 16u);
    // A stored side of 0 reads back as 256.
    EXPECT_EQ((*entries)[1].width, 256u);
    EXPECT_EQ((*entries)[1].height, 256u);
    // The first entry's data starts at 38 = 6 + 2 × 16, and points into the file itself rather
    // than into a copy.
    EXPECT_EQ((*entries)[0].data.data(), file.data() + 38);
    EXPECT_TRUE(std::ranges::equal((*entries)[1].data, second));
}

TEST(IcoDirectory, RefusesMalformedFiles) {
    Bytes const valid = ico_file({{2, two_by_two_bmp()}});
    // Overwrites four little-endian bytes at offset. In the single record at 6, the size field
    // sits at 6 + 8 and the offset field at 6 + 12.
    auto with = [&](std::size_t offset, std::uint32_t value) {
        Bytes file = valid;
        for (int i = 0; i < 4; ++i) {
            file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        return file;
    };
    Bytes two_entries_one_record = valid;
    two_entries_one_record[4] = 2;
    // 6 + 16 + 10 = 32 bytes, short of the 38 that two records need.
    two_entries_one_record.resize(6 + 16 + 10);
    struct Case {
        std::string name;
        Bytes file;
    };
    // The valid entry's size is valid.size() - 22, so valid.size() - 21 is one byte too many.
    // Offset 0xfffffff0 plus the size overflows 32 bits. Offset 6 lands inside the directory.
    std::vector<Case> const cases{
        {"empty", {}},
        {"shorter than its header", {0, 0, 1, 0, 1}},
        {"a cursor", {0, 0, 2, 0, 1, 0}},
        {"no images", {0, 0, 1, 0, 0, 0}},
        {"truncated directory", two_entries_one_record},
        {"entry one byte past the end", with(6 + 8, static_cast<std::uint32_t>(valid.size() - 21))},
        {"entry offset past the end", with(6 + 12, static_cast<std::uint32_t>(valid.size()))},
        {"entry offset and size wrap around", with(6 + 12, 0xfffffff0)},
        {"entry inside the directory", with(6 + 12, 6)},
        {"empty entry", with(6 + 8, 0)},
    };
    for (auto const& c : cases) {
        EXPECT_FALSE(read_ico_directory(c.file)) << c.name;
    }
}

TEST(IcoEntryChoice, TakesExactElseNearestLargerElseLargest) {
    // Entries are 16, 48, 32, 32. Traced: 32 gives the first 32 (index 2), 24 the nearest larger
    // 32, 33 gives 48, 8 gives 16, and 64 has nothing larger so the largest, 48. 16 × 20 fails
    // height 20 with the 16, so it gets the 32.
    std::vector<IcoEntry> const entries{{16, 16, {}}, {48, 48, {}}, {32, 32, {}}, {32, 32, {}}};
    struct Case {
        std::uint32_t width, height;
        std::size_t index;
    };
    for (auto const& [width, height, index] : {Case{32, 32, 2}, Case{24, 24, 2}, Case{33, 33, 1},
                                               Case{8, 8, 0}, Case{64, 64, 1}, Case{16, 20, 2}}) {
        // Compared by address, so the result must be a reference into the vector and the first of
        // equal entries.
        EXPECT_EQ(&pick_ico_entry(entries, width, height), &entries[index])
            << width << " x " << height;
    }
}

TEST(IcoBitmapEntry, DecodesBottomUpColourAndMaskIntoTopDownPixels) {
    Bytes const data = two_by_two_bmp();

    auto const image = decode_ico_entry({2, 2, data});

    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    ASSERT_TRUE(image->colour);
    EXPECT_THAT(*image->colour,
                ElementsAre(11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34, 41, 42, 43, 44));
    EXPECT_EQ(image->mask, TOP_DOWN_MASK);
}

TEST(IcoBitmapEntry, OneBitEntryIsMonochrome) {
    Bytes data = bitmap_header({.bit_count = 1});
    // Palette entries are four bytes each, in blue, green, red, reserved order.
    append(data, {0, 0, 0, 0, 255, 255, 255, 0}); // palette: black, white
    append(data, {0x80, 0, 0, 0, 0x40, 0, 0, 0}); // image rows
    append(data, BOTTOM_UP_MASK);

    auto const image = decode_ico_entry({2, 2, data});

    ASSERT_TRUE(image) << image.error().message;
    // A 1-bit entry yields no colour image, but the mask is decoded as usual.
    EXPECT_FALSE(image->colour);
    EXPECT_EQ(image->mask, TOP_DOWN_MASK);
}

TEST(IcoBitmapEntry, RefusesHeadersThatDoNotDescribeTheEntry) {
    Bytes truncated = two_by_two_bmp();
    truncated.pop_back();
    struct Case {
        std::string name;
        Bytes data;
    };
    // 39 bytes is one short of the 40-byte header. A negative height would mean top-down rows. A
    // palette of 200 colours needs 800 bytes, more than the entry holds. 0x40000000 colours × 4
    // bytes is 2^32, which wraps to 0 in 32 bits.
    std::vector<Case> const cases{
        {"shorter than a header", Bytes(39, 0)},
        {"pixels cut short", truncated},
        {"width unlike the directory's", two_by_two_bmp({.width = 3})},
        {"height without the mask", two_by_two_bmp({.height = 2})},
        {"bottom-up flag flipped", two_by_two_bmp({.height = -4})},
        {"24 bits a pixel", two_by_two_bmp({.bit_count = 24})},
        {"bit fields", two_by_two_bmp({.compression = 3})},
        {"core header", two_by_two_bmp({.header_size = 12})},
        {"header larger than the entry", two_by_two_bmp({.header_size = 4000})},
        {"palette past the entry", two_by_two_bmp({.colours_used = 200})},
        {"palette over 256 colours", two_by_two_bmp({.colours_used = 0x40000000})},
    };
    for (auto const& c : cases) {
        EXPECT_FALSE(decode_ico_entry({2, 2, c.data})) << c.name;
    }
}

// Six sides, all square, with colour and mask both side × side × 4 bytes.
TEST(CommittedIcon, HoldsSixSquareImagesAndThe256OneIsPng) {
    Bytes const file = committed_icon();
    auto const entries = read_ico_directory(file);
    ASSERT_TRUE(entries) << entries.error().message;

    std::vector<std::uint32_t> sides;
    for (auto const& entry : *entries) {
        auto const image = decode_ico_entry(entry);
        ASSERT_TRUE(image) << entry.width << ": " << image.error().message;
        ASSERT_TRUE(image->colour);
        EXPECT_EQ(image->width, entry.height);
        EXPECT_EQ(image->colour->size(), std::size_t{entry.width} * entry.width * 4);
        EXPECT_EQ(image->mask.size(), image->colour->size());
        sides.push_back(image->width);
    }
    EXPECT_THAT(sides, ElementsAre(16, 24, 32, 48, 64, 256));
    // Byte 1 of the PNG signature is 'P'. A bitmap entry starts with its header size, 40.
    EXPECT_EQ(entries->back().data[1], 'P');
    EXPECT_EQ(entries->front().data[0], 40) << "a BITMAPINFOHEADER";
}

TEST(IcoPngEntry, RefusesSizeMismatchAndDamagedData) {
    Bytes const file = committed_icon();
    auto const entries = read_ico_directory(file);
    ASSERT_TRUE(entries);
    IcoEntry const png = entries->back();

    Bytes wider(png.data.begin(), png.data.end());
    // IHDR's big-endian width sits at bytes 16..19, after the 8-byte signature, the chunk length
    // and "IHDR". For 256 those bytes are 00 00 01 00, so setting byte 18 to 2 gives 512.
    wider[18] = 2; // IHDR width 512
    Bytes const cut(png.data.begin(), png.data.begin() + 60);
    // 20 bytes end inside the IHDR chunk, and 60 end before the image data is complete.
    Bytes header_only(png.data.begin(), png.data.begin() + 20);

    EXPECT_FALSE(decode_ico_entry({256, 256, wider}));
    EXPECT_FALSE(decode_ico_entry({256, 256, cut}));
    EXPECT_FALSE(decode_ico_entry({256, 256, header_only}));
    // The PNG itself is intact; only the directory's 128 disagrees with its 256.
    EXPECT_FALSE(decode_ico_entry({128, 128, png.data})) << "directory size unlike the PNG's";
}

} // namespace
} // namespace velmora::platform
