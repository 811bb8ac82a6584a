/*
 * Drives the image, resources, menu, tray and event command groups of the core plugins against a
 * fake desktop. It checks both their JSON answers and what they leave on the fake native menus,
 * tray icons and web view. Each test gets a fresh application from SetUp, then sends commands
 * through answer, call or make: these find the plugin by group name, hand it a call with a fake
 * responder and wait for the reply. Resource ids returned by make feed later commands, so the
 * order of creation within a test fixes the ids it compares against. Small PNG and ICO files are
 * built byte by byte at the top so each decoding test shows exactly what it hands in, and
 * channel_messages reads back what the page was sent by parsing the scripts the first web view
 * evaluated.
 */
#include "bridge/bridge_host.h"
#include "plugins/core/core_plugins.h"
#include "plugins/core/menu_plugin.h"
#include "support/app_fixture.h"
#include "support/fake_app_context.h"
#include "support/hostile_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

namespace velmora::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// --- Small image files, written here so that each test shows the bytes it hands in. ---

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Writes the most significant byte first, the order PNG uses for lengths, sizes and CRCs, so
    // 0x0000001d becomes 00 00 00 1d.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Little-endian, low byte first, keeping only the lowest `bytes` bytes: put_le(out, 22, 4) appends
// 22, 0, 0, 0, while a 2-byte call drops the upper half of the value.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Bitwise CRC-32 with no lookup table, one bit per inner step; the start value of all ones and the
// final inversion belong to the checksum that PNG chunk trailers carry.
std::uint32_t crc32(std::span<std::uint8_t const> bytes) {
    std::uint32_t crc = 0xffffffff;
    for (auto const byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only when a 1 bit is shifted out, without a branch.
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// Appends one chunk as length, four-letter type, data and CRC; `type` must point at four
// characters, because exactly four are copied and no terminator is read.
void put_chunk(std::vector<std::uint8_t>& png, char const* type,
               std::vector<std::uint8_t> const& data) {
    put_be32(png, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so those two are gathered in one
    // buffer, which is appended and then checksummed.
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    put_be32(png, crc32(typed));
}

// An RGBA PNG of the given pixels, compressed with one stored deflate block. The header may claim
// another size than the pixels have.
std::vector<std::uint8_t>
png_file(platform::RgbaImage const& image,
         std::optional<std::pair<std::uint32_t, std::uint32_t>> claimed = std::nullopt) {
    // Each scanline is a filter byte of 0 followed by width × 4 pixel bytes; TWO_BY_ONE gives 1 +
    // 8 = 9 raw bytes.
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);
        // ptrdiff_t{y} widens before the multiplication, so y × width × 4 is computed in the
        // iterator's difference type rather than in 32 bits.
        auto const row = image.pixels.begin() + std::ptrdiff_t{y} * image.width * 4;
        raw.insert(raw.end(), row, row + std::ptrdiff_t{image.width} * 4);
    }
    // A zlib stream with a single final stored block, so the decoder gets the raw scanlines back
    // verbatim and this code needs no compressor.
    std::vector<std::uint8_t> zlib{0x78, 0x01, 0x01};
    // The stored block's length and its ones' complement, 16 bits each, little-endian; the &
    // 0xffff keeps only the low half of the complemented size_t. A block of this form holds at
    // most 65535 bytes, far more than these tiny images need.
    put_le(zlib, static_cast<std::uint32_t>(raw.size()), 2);
    put_le(zlib, static_cast<std::uint32_t>(~raw.size() & 0xffff), 2);
    zlib.insert(zlib.end(), raw.begin(), raw.end());
    // Adler-32 of the uncompressed bytes, which ends a zlib stream: a sums the bytes starting from
    // 1, b sums the running values of a, both modulo 65521, and b is stored above a, big-endian.
    std::uint32_t a = 1, b = 0;
    for (auto const byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(zlib, b << 16 | a);
    std::vector<std::uint8_t> header;
    // The header may claim another width and height while the pixel data stays that of image;
    // FromBytesRefusesHostileFiles builds its oversized files this way.
    put_be32(header, claimed ? claimed->first : image.width);
    put_be32(header, claimed ? claimed->second : image.height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    // The eight-byte PNG signature, then IHDR, IDAT and an empty IEND in that order.
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib);
    put_chunk(png, "IEND", {});
    return png;
}

// An icon file with one entry of the given directory size holding these bytes.
std::vector<std::uint8_t> ico_file(std::uint8_t width, std::uint8_t height,
                                   std::vector<std::uint8_t> const& entry,
                                   std::uint32_t claimed_size = 0) {
    // Six bytes of file header with an image count of one, then the start of the single 16-byte
    // directory entry: width and height as given, then fixed fields ending in 32 bits per pixel,
    // with the entry's size and offset added below.
    std::vector<std::uint8_t> ico{0, 0, 1, 0, 1, 0, width, height, 0, 0, 1, 0, 32, 0};
    // A claimed_size of 0 means the entry's true length; any other value lets a test make the
    // entry reach past the end of the file.
    put_le(ico, claimed_size ? claimed_size : static_cast<std::uint32_t>(entry.size()), 4);
    // The entry starts right after the directory: the 14 bytes above plus this 4-byte size and
    // 4-byte offset make 22.
    put_le(ico, 22, 4);
    ico.insert(ico.end(), entry.begin(), entry.end());
    return ico;
}

// A 2 × 2 icon bitmap of 24-bit pixels (bottom-up, rows padded to 4 bytes) and its AND mask,
// which makes the top-left pixel transparent.
std::vector<std::uint8_t> ico_bitmap_24() {
    // The first field is the header's own size, 40; width 2, doubled height, one plane and 24 bits
    // per pixel follow.
    std::vector<std::uint8_t> dib;
    put_le(dib, 40, 4);
    put_le(dib, 2, 4);
    put_le(dib, 4, 4); // twice the height: colour image and mask
    put_le(dib, 1, 2);
    put_le(dib, 24, 2);
    // Zero-fills the rest of the 40-byte header, so every field not set above is 0.
    dib.resize(40, 0);
    // Bottom row, then top row; blue, green, red.
    dib.insert(dib.end(), {0, 0, 255, 0, 255, 0, 0, 0});
    dib.insert(dib.end(), {255, 0, 0, 255, 255, 255, 0, 0});
    // Mask rows, bottom first: bit set = transparent.
    dib.insert(dib.end(), {0x00, 0, 0, 0});
    dib.insert(dib.end(), {0x80, 0, 0, 0});
    return dib;
}

// A 2 × 2 icon bitmap of 32-bit pixels whose alpha bytes are all `alpha`, and the same AND mask
// as above (the top-left pixel transparent).
std::vector<std::uint8_t> ico_bitmap_32(std::uint8_t alpha) {
    // Same layout as ico_bitmap_24 but 4 bytes per pixel, so each 8-byte row needs no padding; the
    // rows decode to red and blue at the bottom and blue and green at the top.
    std::vector<std::uint8_t> dib;
    put_le(dib, 40, 4);
    put_le(dib, 2, 4);
    put_le(dib, 4, 4);
    put_le(dib, 1, 2);
    put_le(dib, 32, 2);
    dib.resize(40, 0);
    // Bottom row, then top row; blue, green, red, alpha.
    dib.insert(dib.end(), {0, 0, 255, alpha, 255, 0, 0, alpha});
    dib.insert(dib.end(), {255, 0, 0, alpha, 0, 255, 0, alpha});
    dib.insert(dib.end(), {0x00, 0, 0, 0});
    dib.insert(dib.end(), {0x80, 0, 0, 0});
    return dib;
}

// nlohmann converts the byte vector into a JSON array of numbers, the form every `bytes` argument
// below takes.
json bytes_json(std::vector<std::uint8_t> const& bytes) {
    return json(bytes);
}

// Eight RGBA bytes for a 2 × 1 image, used wherever the exact bytes must come back unchanged.
platform::RgbaImage const TWO_BY_ONE{{1, 2, 3, 4, 5, 6, 7, 8}, 2, 1};

// --- The application with its core plugins over the fake desktop, window "main" shown. ---

class ResourcePlugins : public ::testing::Test {
protected:
    // The bridge goes to the builder as an extension, and its event and channel hubs go to the
    // core plugins, so listeners and channel output land where the tests look. ready() and
    // run_queued() let queued start-up work finish before any test command runs.
    void SetUp() override {
        auto builder = test_builder();
        builder.extensions(bridge).core_plugins(
            plugins::make_core_plugins(bridge->events(), bridge->channels()));
        fixture.build(std::move(builder));
        fixture.app->ready();
        fixture.desktop.loop->run_queued();
    }

    // Linear search over the application's plugins by name; a misnamed group throws, which turns
    // it into a failed test instead of a bad reference.
    runtime::Plugin& plugin(std::string_view name) const {
        for (auto* plugin : fixture.app->plugins()) {
            if (plugin->name() == name) {
                return *plugin;
            }
        }
        throw std::runtime_error("no plugin " + std::string(name));
    }

    // Polls at most 500 times, 2 ms apart, so a command that answers later gets about a second; an
    // empty optional means no answer came. The EXPECT_TRUE records a command the plugin did not
    // claim, but the wait still runs.
    std::optional<runtime::InvokeAnswer> answer(std::string_view group, std::string command,
                                                json arguments) {
        auto responder = std::make_shared<FakeResponder>();
        auto call = make_call(std::move(command), std::move(arguments), responder);
        EXPECT_TRUE(plugin(group).handle(call));
        for (int i = 0; i < 500 && !responder->answer(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return responder->answer();
    }

    // The success's JSON text, or "error: " and the error's JSON text.
    std::string call(std::string_view group, std::string command, json arguments) {
        auto const given = answer(group, std::move(command), std::move(arguments));
        if (!given) {
            return "<no answer>";
        }
        // An answer that tests false holds an error, read here as a JSON string; every error text
        // in the tables below comes through this branch.
        if (!*given) {
            return "error: " + given->error().get<std::string>();
        }
        // Byte answers, such as image rgba, come back only as "<bytes>"; tests that need the bytes
        // call answer and take the RawBytes themselves.
        if (auto const* text = std::get_if<runtime::JsonText>(&**given)) {
            return text->text;
        }
        return "<bytes>";
    }

    // Parses without exceptions. A bare number is returned as it is, and an object gives its rid,
    // as tray new does with {"id":…,"rid":…}. Anything else, an error text included, fails the
    // test and yields 0.
    std::uint32_t make(std::string_view group, std::string command, json arguments) {
        auto const text = call(group, std::move(command), std::move(arguments));
        auto const value = json::parse(text, nullptr, false);
        if (value.is_number()) {
            return value.get<std::uint32_t>();
        }
        EXPECT_TRUE(value.is_object()) << text;
        return value.is_object() ? value.value("rid", 0u) : 0;
    }

    // What the page received on the channel with this id, message by message.
    std::vector<json> channel_messages(std::uint32_t id) const {
        std::vector<json> messages;
        // The trailing ", " keeps channel 1 from matching scripts meant for channel 12 or 100.
        std::string const prefix = "runCallback(" + std::to_string(id) + ", ";
        for (auto const& script : fixture.desktop.web_views.at(0)->evaluated) {
            auto const at = script.find(prefix);
            if (at != std::string::npos) {
                auto const body = script.substr(at + prefix.size());
                // Takes everything before the last ')' as the callback's JSON argument and keeps
                // only its message field, so each matching script yields one message in evaluation
                // order.
                messages.push_back(json::parse(body.substr(0, body.rfind(')')))["message"]);
            }
        }
        return messages;
    }

    // Tests read the bridge's event hub directly, as the listener counts in the tray tests do.
    std::shared_ptr<bridge::BridgeHost> bridge = std::make_shared<bridge::BridgeHost>();
    AppFixture fixture;
};

// --- resources and image ---

TEST_F(ResourcePlugins, NewImageChecksItsSizeAgainstItsBytes) {
    struct Case {
        json arguments;
        std::string answer;
    };
    // Each case pairs arguments with the exact answer text. The first case shows that the first
    // resource in a fresh application gets id 1; the rest show size, length and type checks each
    // refusing on their own.
    std::vector<Case> const cases = {
        {{{"rgba", TWO_BY_ONE.pixels}, {"width", 2}, {"height", 1}}, "1"},
        {{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
         "error: the rgba data holds 3 bytes, expected 4"},
        {{{"rgba", json::array()}, {"width", 0}, {"height", 0}},
         "error: image size 0 x 0 is out of range"},
        // width × height × 4 would wrap a 32-bit count to 0.
        {{{"rgba", json::array()}, {"width", 65536}, {"height", 16384}},
         "error: image size 65536 x 16384 is out of range"},
        {{{"rgba", json::array()}, {"width", 4294967295u}, {"height", 4294967295u}},
         "error: image size 4294967295 x 4294967295 is out of range"},
        {{{"rgba", {256, 0, 0, 0}}, {"width", 1}, {"height", 1}},
         "error: invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"},
        {{{"rgba", "abc"}, {"width", 1}, {"height", 1}},
         "error: invalid args `rgba` for command `new`: invalid type: string \"abc\", expected a "
         "sequence"},
        {{{"width", 1}, {"height", 1}},
         "error: invalid args `rgba` for command `new`: command new missing required key rgba"},
        {{{"rgba", {0, 0, 0, 0}}, {"width", -1}, {"height", 1}},
         "error: invalid args `width` for command `new`: invalid value: integer `-1`, expected "
         "u32"},
    };
    // The trace prints the case's arguments, so a failure names the case that caused it.
    for (auto const& test : cases) {
        SCOPED_TRACE(test.arguments.dump());
        EXPECT_EQ(call("image", "new", test.arguments), test.answer);
    }
}

TEST_F(ResourcePlugins, AnImageAnswersItsPixelsAndSizeUntilItIsClosed) {
    auto const rid =
        make("image", "new", {{"rgba", TWO_BY_ONE.pixels}, {"width", 2}, {"height", 1}});
    // Size answers as an object whose keys come out in alphabetical order, height before width.
    EXPECT_EQ(call("image", "size", {{"rid", rid}}), R"({"height":1,"width":2})");
    auto const pixels = answer("image", "rgba", {{"rid", rid}});
    ASSERT_TRUE(pixels && *pixels);
    EXPECT_EQ(std::get<runtime::RawBytes>(**pixels), TWO_BY_ONE.pixels);

    // close answers null once; after that, image commands and a second close both refuse the id
    // with the same "invalid" text.
    EXPECT_EQ(call("resources", "close", {{"rid", rid}}), "null");
    std::string const gone = "error: resource id " + std::to_string(rid) + " is invalid";
    EXPECT_EQ(call("image", "size", {{"rid", rid}}), gone);
    EXPECT_EQ(call("resources", "close", {{"rid", rid}}), gone);
    EXPECT_EQ(call("resources", "close", json::object()),
              "error: invalid args `rid` for command `close`: command close missing required key "
              "rid");
    // A new resource never takes a closed one's number.
    EXPECT_EQ(make("image", "new", {{"rgba", {0, 0, 0, 0}}, {"width", 1}, {"height", 1}}), rid + 1);
}

TEST_F(ResourcePlugins, FromBytesDecodesPngAndIcoAndRefusesEverythingElse) {
    // A PNG decodes to exactly the pixels it was built from; an ICO whose only entry is a PNG
    // takes its size from that PNG; a 24-bit bitmap entry gets its colours reordered and its alpha
    // taken from the mask.
    auto const png = png_file(TWO_BY_ONE);
    auto const rid = make("image", "from_bytes", {{"bytes", bytes_json(png)}});
    auto const pixels = answer("image", "rgba", {{"rid", rid}});
    ASSERT_TRUE(pixels && *pixels);
    EXPECT_EQ(std::get<runtime::RawBytes>(**pixels), TWO_BY_ONE.pixels);

    auto const from_ico =
        make("image", "from_bytes",
             {{"bytes",
               bytes_json(ico_file(2, 2, png_file({std::vector<std::uint8_t>(16, 9), 2, 2})))}});
    // The inner PNG is 16 bytes of 9 as a 2 × 2 image; only its size is checked here.
    EXPECT_EQ(call("image", "size", {{"rid", from_ico}}), R"({"height":2,"width":2})");

    // The 24-bit bitmap takes its transparency from the mask: only the top-left pixel is clear.
    auto const bitmap =
        make("image", "from_bytes", {{"bytes", bytes_json(ico_file(2, 2, ico_bitmap_24()))}});
    auto const bitmap_pixels = answer("image", "rgba", {{"rid", bitmap}});
    ASSERT_TRUE(bitmap_pixels && *bitmap_pixels);
    // Top row first: blue (0, 0, 255) made clear by its mask bit, then opaque white; bottom row
    // opaque red, then opaque green, since their mask bits are 0.
    EXPECT_EQ(std::get<runtime::RawBytes>(**bitmap_pixels),
              (std::vector<std::uint8_t>{0, 0, 255, 0, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255,
                                         0, 255}));
}

// A 32-bit entry keeps its own alpha; one whose alpha is zero everywhere, as legacy icons have,
// takes it from the mask instead of coming out fully transparent or fully opaque.
TEST_F(ResourcePlugins, FromBytesTakesA32BitIconsAlphaFromTheMaskOnlyWhenItHasNone) {
    struct Case {
        std::uint8_t alpha;
        std::vector<std::uint8_t> pixels;
    };
    // With alpha 0 everywhere, the top-left pixel gets alpha 0 from the mask and the others get
    // 255. With alpha 128, every pixel keeps 128, the masked top-left one included, so here the
    // mask is not applied.
    for (auto const& [alpha, pixels] : std::vector<Case>{
             {0, {0, 0, 255, 0, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255}},
             {128, {0, 0, 255, 128, 0, 255, 0, 128, 255, 0, 0, 128, 0, 0, 255, 128}},
         }) {
        SCOPED_TRACE(static_cast<int>(alpha));
        auto const rid = make("image", "from_bytes",
                              {{"bytes", bytes_json(ico_file(2, 2, ico_bitmap_32(alpha)))}});
        auto const rgba = answer("image", "rgba", {{"rid", rid}});
        ASSERT_TRUE(rgba && *rgba);
        EXPECT_EQ(std::get<runtime::RawBytes>(**rgba), pixels);
    }
}

TEST_F(ResourcePlugins, FromBytesRefusesHostileFiles) {
    auto const png = png_file(TWO_BY_ONE);
    // The PNG is 77 bytes long, so half keeps 38: the signature, the whole IHDR chunk and only the
    // start of the IDAT chunk's header.
    std::vector<std::uint8_t> truncated(png.begin(),
                                        png.begin() + static_cast<long>(png.size() / 2));
    auto bitmap_cut = ico_bitmap_24();
    // The entry is 40 header + 16 pixel + 8 mask = 64 bytes; cutting 3 leaves 61, ending one byte
    // into the last mask row.
    bitmap_cut.resize(bitmap_cut.size() - 3);
    struct Case {
        char const* name;
        std::vector<std::uint8_t> bytes;
        std::string answer_start;
    };
    // Answers are matched by prefix only, so the decoder's wording after it may vary. 8192 × 8192
    // is 67,108,864 pixels, or 256 MiB of RGBA, refused by size although the data holds 2 pixels.
    // An entry size of 0xfffffff0 plus offset 22 wraps to 6 in 32-bit arithmetic, and the expected
    // error requires that wrap not to pass the bounds check.
    std::vector<Case> const cases = {
        {"empty", {}, "error: the image format is not supported: expected PNG or ICO"},
        {"text", {'G', 'I', 'F', '8'}, "error: the image format is not supported"},
        {"truncated PNG", truncated, "error: the image cannot be decoded: "},
        {"PNG claiming 100000 × 100000", png_file(TWO_BY_ONE, std::pair{100000u, 100000u}),
         "error: the image "},
        {"PNG claiming 8192 × 8192", png_file(TWO_BY_ONE, std::pair{8192u, 8192u}),
         "error: the image is too large: 8192 x 8192 pixels"},
        {"ICO without entries", {0, 0, 1, 0, 0, 0}, "error: the icon file's directory is empty"},
        {"ICO directory past the end",
         {0, 0, 1, 0, 0xff, 0xff, 16, 16},
         "error: the icon file's directory is empty or truncated"},
        {"ICO entry past the end", ico_file(2, 2, ico_bitmap_24(), 0xfffffff0u),
         "error: icon entry 0 lies outside the file"},
        {"ICO bitmap cut short", ico_file(2, 2, bitmap_cut),
         "error: the icon bitmap's pixels run past its entry"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_THAT(call("image", "from_bytes", {{"bytes", bytes_json(test.bytes)}}),
                    StartsWith(test.answer_start));
    }
    // A negative byte is refused while the arguments are read, before any decoding starts.
    EXPECT_EQ(call("image", "from_bytes", {{"bytes", {1, -2}}}),
              "error: invalid args `bytes` for command `from_bytes`: invalid value: integer `-2`, "
              "expected u8");
}

TEST_F(ResourcePlugins, FromPathReadsTheApplicationIcon) {
    // Relies on the icon in the source tree at VELMORA_SOURCE_DIR being 256 × 256.
    auto const rid = make("image", "from_path", {{"path", VELMORA_SOURCE_DIR "/icons/icon.ico"}});
    EXPECT_EQ(call("image", "size", {{"rid", rid}}), R"({"height":256,"width":256})");
    EXPECT_THAT(call("image", "from_path", {{"path", "/nonexistent/icon.png"}}),
                StartsWith("error: failed to read image file `/nonexistent/icon.png`: "));
    // Not a regular file: nothing is read from an endless device or a folder.
    for (auto const* path : {"/dev/zero", "/"}) {
        // Only the prefix is fixed; the reason the operating system gives after it varies.
        EXPECT_THAT(call("image", "from_path", {{"path", path}}),
                    StartsWith("error: failed to read image file `" + std::string(path) + "`: "));
    }
}

// --- menu ---

TEST_F(ResourcePlugins, MenusShowTheirItemsAndEveryChangeToThem) {
    // On this platform, CmdOrCtrl+s becomes Control with the key S, as the check below shows; the
    // handler string names channel 7.
    auto const save =
        make("menu", "new",
             {{"kind", "MenuItem"},
              {"options", {{"id", "save"}, {"text", "Save"}, {"accelerator", "CmdOrCtrl+s"}}},
              {"handler", "__CHANNEL__:7"}});
    // wrap starts checked, which the activation near the end turns off.
    auto const wrap = make("menu", "new",
                           {{"kind", "Check"}, {"options", {{"text", "Wrap"}, {"checked", true}}}});
    auto const line =
        make("menu", "new", {{"kind", "Predefined"}, {"options", {{"item", "Separator"}}}});
    auto const more = make(
        "menu", "new", {{"kind", "Submenu"}, {"options", {{"text", "More"}, {"items", {wrap}}}}});
    auto const menu =
        make("menu", "new", {{"kind", "Menu"}, {"options", {{"items", {save, more}}}}});
    // The last native menu created belongs to the Menu made just before it; its two entries are
    // save and the More submenu, whose child is the Check item.
    auto& native = *fixture.desktop.menus.back();
    ASSERT_EQ(native.entries.size(), 2u);
    EXPECT_EQ(native.entries[0].text, "Save");
    EXPECT_EQ(native.entries[0].accelerator,
              (platform::Accelerator{static_cast<std::uint8_t>(platform::Modifier::Control), "S"}));
    EXPECT_EQ(native.entries[1].children.at(0).kind, platform::MenuEntryKind::Check);

    // Inserting at 1 puts the separator between save and More, giving three entries, so the
    // submenu is at index 2 below.
    EXPECT_EQ(call("menu", "insert", {{"rid", menu}, {"items", {line}}, {"position", 1}}), "null");
    EXPECT_EQ(call("menu", "set_text", {{"rid", save}, {"text", "Save all"}}), "null");
    EXPECT_EQ(call("menu", "set_enabled", {{"rid", wrap}, {"enabled", false}}), "null");
    EXPECT_EQ(native.entries.at(0).text, "Save all");
    EXPECT_EQ(native.entries.at(1).kind, platform::MenuEntryKind::Separator);
    EXPECT_FALSE(native.entries.at(2).children.at(0).enabled);
    // Items made without an id report their rid as text, so only save shows an id of its own.
    EXPECT_EQ(call("menu", "items", {{"rid", menu}}),
              json::array({{{"rid", save}, {"id", "save"}, {"kind", "MenuItem"}},
                           {{"rid", line}, {"id", std::to_string(line)}, {"kind", "Predefined"}},
                           {{"rid", more}, {"id", std::to_string(more)}, {"kind", "Submenu"}}})
                  .dump());
    EXPECT_EQ(call("menu", "get", {{"rid", menu}, {"id", "save"}}),
              json({{"rid", save}, {"id", "save"}, {"kind", "MenuItem"}}).dump());
    // An unknown id answers null, not an error.
    EXPECT_EQ(call("menu", "get", {{"rid", menu}, {"id", "nope"}}), "null");
    // remove_at answers the item it removed; a position past the end answers null instead of the
    // error insert gives.
    EXPECT_EQ(call("menu", "remove_at", {{"rid", menu}, {"position", 1}}),
              json({{"rid", line}, {"id", std::to_string(line)}, {"kind", "Predefined"}}).dump());
    EXPECT_EQ(call("menu", "remove_at", {{"rid", menu}, {"position", 9}}), "null");
    EXPECT_EQ(call("menu", "remove", {{"rid", menu}, {"item", more}}), "null");
    // With the separator and More gone, only save remains.
    EXPECT_EQ(native.entries.size(), 1u);

    // Choosing reports the page's id on the item's channel; a check item turns its mark over.
    native.activated(std::to_string(save));
    // The fake is activated with the rid as text, and the page receives the item's own id on the
    // item's channel.
    EXPECT_EQ(channel_messages(7), std::vector<json>{"save"});
    // wrap left the menu along with More, so it is appended directly; activating it turns checked
    // from true to false.
    EXPECT_EQ(call("menu", "append", {{"rid", menu}, {"items", {wrap}}}), "null");
    native.activated(std::to_string(wrap));
    EXPECT_EQ(call("menu", "is_checked", {{"rid", wrap}}), "false");
    EXPECT_FALSE(native.entries.back().checked);
    // A non-number and an unknown rid only have to pass without throwing; nothing is expected from
    // them.
    native.activated("not a number");
    native.activated("99999");
}

TEST_F(ResourcePlugins, MenuCommandsRefuseWhatCannotBe) {
    auto const item = make("menu", "new", {{"kind", "MenuItem"}, {"options", {{"text", "A"}}}});
    auto const outer = make("menu", "new", {{"kind", "Submenu"}, {"options", {{"text", "Outer"}}}});
    // inner already holds outer, so appending inner to outer, or inner to itself, would close a
    // cycle; both are refused below.
    auto const inner =
        make("menu", "new", {{"kind", "Submenu"}, {"options", {{"items", {outer}}}}});
    auto const menu = make("menu", "new", {{"kind", "Menu"}});
    struct Case {
        std::string command;
        json arguments;
        std::string answer;
    };
    std::string const item_id = std::to_string(item);
    // Each answer is compared in full. The table holds platform refusals (the Copy item, menu
    // bars), the NSApp commands that answer null, and `at` values that must be a single Logical or
    // Physical position.
    std::vector<Case> const cases = {
        {"new",
         {{"kind", "Gadget"}},
         "error: invalid args `options` for command `new`: unknown menu item kind `Gadget`"},
        {"new",
         {{"kind", "Predefined"}, {"options", {{"item", "Copy"}}}},
         "error: invalid args `options` for command `new`: predefined menu item `Copy` is not "
         "supported on this platform"},
        {"new",
         {{"kind", "MenuItem"}, {"options", {{"accelerator", "Hyper+Q"}}}},
         "error: invalid args `options` for command `new`: invalid accelerator `Hyper+Q`: unknown "
         "modifier `Hyper`"},
        {"new",
         {{"kind", "MenuItem"}, {"options", {{"accelerator", "Ctrl+"}}}},
         "error: invalid args `options` for command `new`: invalid accelerator `Ctrl+`: no key"},
        {"new",
         {{"kind", "MenuItem"}, {"options", 5}},
         "error: invalid args `options` for command `new`: invalid type: integer `5`, expected a "
         "map"},
        {"new",
         {{"kind", "MenuItem"}, {"handler", "nope"}},
         "error: invalid channel value `\"nope\"`, expected a string in the `__CHANNEL__:ID` "
         "format"},
        {"append", {{"rid", outer}, {"items", {inner}}}, "error: a submenu cannot hold itself"},
        {"append", {{"rid", inner}, {"items", {inner}}}, "error: a submenu cannot hold itself"},
        {"append",
         {{"rid", item}, {"items", {item}}},
         "error: resource id " + item_id + " is not a menu or submenu"},
        {"append",
         {{"rid", menu}, {"items", {menu}}},
         "error: resource id " + std::to_string(menu) + " is not a menu item"},
        {"insert",
         {{"rid", menu}, {"items", {item}}, {"position", 5}},
         "error: position 5 is past the end of the menu (0 items)"},
        {"remove",
         {{"rid", menu}, {"item", item}},
         "error: resource id " + item_id + " is not an item of this menu"},
        {"set_checked",
         {{"rid", item}, {"checked", true}},
         "error: resource id " + item_id + " is not a check menu item"},
        {"set_icon",
         {{"rid", item}, {"icon", nullptr}},
         "error: resource id " + item_id + " is not an icon menu item or a submenu"},
        {"set_icon", {{"rid", outer}, {"icon", nullptr}}, "null"},
        // Items travel as resource ids, never as the page's objects.
        {"append",
         {{"rid", menu}, {"items", {{{"rid", item}, {"kind", "MenuItem"}}}}},
         "error: invalid args `items` for command `append`: invalid type: map, expected u32"},
        {"set_text",
         {{"rid", item}},
         "error: invalid args `text` for command `set_text`: command set_text missing required key "
         "text"},
        {"set_as_app_menu", {{"rid", menu}}, "error: menu bars are not supported on this platform"},
        {"set_as_window_menu",
         {{"rid", menu}},
         "error: menu bars are not supported on this platform"},
        {"set_as_help_menu_for_nsapp", {{"rid", outer}}, "null"},
        {"set_as_windows_menu_for_nsapp", {{"rid", outer}}, "null"},
        {"popup", {{"rid", menu}, {"window", "other"}}, "error: window `other` not found"},
        {"popup",
         {{"rid", menu}, {"at", {{"Logical", {{"x", "1"}, {"y", 2}}}}}},
         "error: invalid args `at` for command `popup`: invalid type: string \"1\", expected a "
         "number"},
        {"popup",
         {{"rid", menu}, {"at", {{"x", 1}, {"y", 2}}}},
         "error: invalid args `at` for command `popup`: invalid type: map, expected a `Logical` "
         "or `Physical` position"},
        {"popup",
         {{"rid", menu}, {"at", {{"Logical", {{"x", 1}, {"y", 2}}}, {"Physical", nullptr}}}},
         "error: invalid args `at` for command `popup`: invalid type: map, expected a `Logical` "
         "or `Physical` position"},
        {"text", {{"rid", 424242}}, "error: resource id 424242 is invalid"},
    };
    // The trace names the command and its arguments for a failing case.
    for (auto const& test : cases) {
        SCOPED_TRACE(test.command + " " + test.arguments.dump());
        EXPECT_EQ(call("menu", test.command, test.arguments), test.answer);
    }
}

TEST_F(ResourcePlugins, AChosenItemIsHeardByItselfTheSubmenusAroundItAndTheMenu) {
    auto const leaf = make("menu", "new",
                           {{"kind", "MenuItem"},
                            {"options", {{"id", "leaf"}, {"text", "Leaf"}}},
                            {"handler", "__CHANNEL__:1"}});
    // top has no handler, so only the menu's channel can hear it.
    auto const top = make("menu", "new", {{"kind", "MenuItem"}, {"options", {{"id", "top"}}}});
    auto const inner = make("menu", "new",
                            {{"kind", "Submenu"},
                             {"options", {{"text", "Inner"}, {"items", {leaf}}}},
                             {"handler", "__CHANNEL__:2"}});
    auto const outer =
        make("menu", "new", {{"kind", "Submenu"}, {"options", {{"items", {inner}}}}});
    // The menu's channel 3 hears everything chosen inside it; outer has no handler, so nothing is
    // sent on its behalf.
    make("menu", "new",
         {{"kind", "Menu"}, {"options", {{"items", {top, outer}}}}, {"handler", "__CHANNEL__:3"}});
    // A second menu shows the same item; only the menu it was chosen in hears it.
    make("menu", "new",
         {{"kind", "Menu"}, {"options", {{"items", {leaf}}}}, {"handler", "__CHANNEL__:4"}});
    auto& first = *fixture.desktop.menus.at(0);

    // leaf sits in inner, which sits in outer, so choosing it reaches leaf's channel 1, inner's
    // channel 2 and the menu's channel 3.
    first.activated(std::to_string(leaf));
    first.activated(std::to_string(top));
    // Choosing the submenu entry itself reports its rid text to inner and to the menu.
    first.activated(std::to_string(inner));
    // An item of the other menu only is no entry of this one.
    first.activated("999");
    // Channel 4 stays empty: the second menu also shows leaf, but leaf was chosen in the first.
    EXPECT_EQ(channel_messages(1), std::vector<json>{"leaf"});
    EXPECT_EQ(channel_messages(2), (std::vector<json>{"leaf", std::to_string(inner)}));
    EXPECT_EQ(channel_messages(3), (std::vector<json>{"leaf", "top", std::to_string(inner)}));
    EXPECT_TRUE(channel_messages(4).empty());
}

TEST_F(ResourcePlugins, SubmenusNestOnlyBoundedlyDeep) {
    auto inner = make("menu", "new", {{"kind", "Submenu"}});
    std::string refused;
    // Runs two levels past MAX_MENU_DEPTH so that, if no level is refused, refused stays empty and
    // the expectation fails; the loop stops at the first answer other than null.
    for (std::size_t level = 0; level < plugins::MAX_MENU_DEPTH + 2 && refused.empty(); ++level) {
        auto const outer = make("menu", "new", {{"kind", "Submenu"}});
        auto const answer = call("menu", "append", {{"rid", outer}, {"items", {inner}}});
        if (answer != "null") {
            refused = answer;
        }
        // Each new submenu wraps the whole chain so far, so the depth grows by one each pass.
        inner = outer;
    }
    EXPECT_EQ(refused, "error: submenus nest at most 16 deep");
}

TEST_F(ResourcePlugins, APopUpOpensOverTheCallersWindowOrTheNamedOne) {
    auto const menu = make("menu", "create_default", json::object());
    // A scale of 1.5 on window 0 turns Logical (40, 50) into physical (60, 75).
    fixture.desktop.windows.at(0)->scale = 1.5;
    EXPECT_EQ(call("menu", "popup", {{"rid", menu}, {"at", {{"Logical", {{"x", 40}, {"y", 50}}}}}}),
              "null");
    EXPECT_EQ(call("menu", "popup", {{"rid", menu}, {"window", "main"}}), "null");
    EXPECT_EQ(
        call("menu", "popup", {{"rid", menu}, {"at", {{"Physical", {{"x", 10.5}, {"y", 20}}}}}}),
        "null");
    // The largest finite numbers pass; the back end holds them to what it can place.
    EXPECT_EQ(call("menu", "popup",
                   {{"rid", menu}, {"at", {{"Logical", {{"x", 1.7e308}, {"y", -1.7e308}}}}}}),
              "null");
    // The native menu of the default menu, which collects every pop-up of that menu.
    auto const& pop_ups = fixture.desktop.menus.back()->pop_ups;
    ASSERT_EQ(pop_ups.size(), 4u);
    // No window is named, so the caller's window, window 0, is used.
    EXPECT_EQ(pop_ups[0].window, fixture.desktop.windows.at(0));
    // The seam places in physical pixels: logical units times the window's scale.
    EXPECT_EQ(pop_ups[0].position, (platform::Point{60, 75}));
    // Without `at`, no position is passed and placement is left to the back end.
    EXPECT_EQ(pop_ups[1].position, std::nullopt);
    EXPECT_EQ(pop_ups[2].position, (platform::Point{10.5, 20}));
    ASSERT_TRUE(pop_ups[3].position);
    // 1.7e308 × 1.5 is larger than the largest double, about 1.8e308, so x becomes infinity and y
    // negative infinity, and the call still succeeds.
    EXPECT_EQ(pop_ups[3].position->x, std::numeric_limits<double>::infinity());
    // The back end's failure text comes back to the page unchanged.
    fixture.desktop.fail_pop_up = "the window is not shown";
    EXPECT_EQ(call("menu", "popup", {{"rid", menu}}), "error: the window is not shown");
}

TEST_F(ResourcePlugins, ASubmenuPopsUpItsItemsAndHearsWhatIsChosenInThem) {
    auto const leaf = make("menu", "new",
                           {{"kind", "MenuItem"},
                            {"options", {{"id", "leaf"}, {"text", "Leaf"}}},
                            {"handler", "__CHANNEL__:1"}});
    auto const check =
        make("menu", "new", {{"kind", "Check"}, {"options", {{"id", "mark"}, {"text", "Mark"}}}});
    auto const submenu = make("menu", "new",
                              {{"kind", "Submenu"},
                               {"options", {{"text", "More"}, {"items", {leaf, check}}}},
                               {"handler", "__CHANNEL__:2"}});
    auto const other = make("menu", "new", {{"kind", "Submenu"}, {"options", {{"items", {leaf}}}}});
    auto const item = make("menu", "new", {{"kind", "MenuItem"}});
    // Counted beforehand, since popping up a submenu creates a native menu of its own.
    auto const menus_before = fixture.desktop.menus.size();

    // A Physical position is passed on unscaled.
    EXPECT_EQ(call("menu", "popup", {{"rid", submenu}, {"at", {{"Physical", {{"x", 4}, {"y", 5}}}}}}), "null");
    ASSERT_EQ(fixture.desktop.menus.size(), menus_before + 1);
    auto& shown = *fixture.desktop.menus.back();
    ASSERT_EQ(shown.pop_ups.size(), 1u);
    EXPECT_EQ(shown.pop_ups[0].position, (platform::Point{4, 5}));
    ASSERT_EQ(shown.entries.size(), 2u);
    EXPECT_EQ(shown.entries[0].text, "Leaf");
    EXPECT_EQ(shown.entries[1].kind, platform::MenuEntryKind::Check);

    // leaf reaches its own channel 1 and the submenu's channel 2; check reports its id "mark" to
    // the submenu, and its mark turns from unchecked to checked.
    shown.activated(std::to_string(leaf));
    shown.activated(std::to_string(check));
    EXPECT_EQ(channel_messages(1), std::vector<json>{"leaf"});
    EXPECT_EQ(channel_messages(2), (std::vector<json>{"leaf", "mark"}));
    EXPECT_EQ(call("menu", "is_checked", {{"rid", check}}), "true");

    // The next submenu reuses the one pop-up and shows only its own items.
    EXPECT_EQ(call("menu", "popup", {{"rid", other}}), "null");
    // No new native menu is made; the same one is refilled, and its pop-up count grows to two.
    EXPECT_EQ(fixture.desktop.menus.size(), menus_before + 1);
    EXPECT_EQ(shown.entries.size(), 1u);
    EXPECT_EQ(shown.pop_ups.size(), 2u);

    // A plain item has no entries to show, so popup refuses it.
    EXPECT_EQ(call("menu", "popup", {{"rid", item}}),
              "error: resource id " + std::to_string(item) + " is not a menu or submenu");
    // Once other is closed, choosing leaf in the pop-up that last showed it sends nothing more to
    // channel 1; the count stays at one.
    EXPECT_EQ(call("resources", "close", {{"rid", other}}), "null");
    shown.activated(std::to_string(leaf));
    EXPECT_EQ(channel_messages(1), std::vector<json>{"leaf"});
}

// --- tray ---

TEST_F(ResourcePlugins, WhatAPageMadeGoesWhenItsWebViewShowsANewPage) {
    auto const image =
        make("image", "new", {{"rgba", TWO_BY_ONE.pixels}, {"width", 2}, {"height", 1}});
    auto const item = make("menu", "new", {{"kind", "MenuItem"}, {"handler", "__CHANNEL__:2"}});
    auto const menu = make("menu", "new", {{"kind", "Menu"}, {"options", {{"items", {item}}}}});
    auto const tray =
        make("tray", "new",
             {{"options", {{"id", "agent"}, {"menu", menu}}}, {"handler", "__CHANNEL__:3"}});
    // An event listener is registered too, to show that listeners are dropped along with the
    // page's resources.
    EXPECT_THAT(call("event", "listen",
                     {{"event", "order"}, {"target", {{"kind", "Any"}}}, {"handler", 5}}),
                ::testing::Not(StartsWith("error")));
    ASSERT_EQ(fixture.desktop.tray_icons.size(), 1u);
    ASSERT_EQ(bridge->events().listener_count(), 1u);

    // Simulates the web view committing a new page: every resource, tray icon, native menu, tray
    // id and listener the old page made goes away.
    fixture.desktop.web_views.at(0)->options.on_page_committed();
    EXPECT_TRUE(fixture.desktop.tray_icons.empty());
    EXPECT_TRUE(fixture.desktop.menus.empty());
    for (auto const rid : {image, item, menu, tray}) {
        EXPECT_EQ(call("resources", "close", {{"rid", rid}}),
                  "error: resource id " + std::to_string(rid) + " is invalid");
    }
    EXPECT_EQ(call("tray", "get_by_id", {{"id", "agent"}}), "null");
    EXPECT_EQ(bridge->events().listener_count(), 0u);
    // The next page may take the same id.
    EXPECT_THAT(call("tray", "new", {{"options", {{"id", "agent"}}}}), HasSubstr("\"agent\""));
}

TEST_F(ResourcePlugins, APageMadeTrayIconShowsItsSettingsAndReportsToThePage) {
    auto const item = make("menu", "new", {{"kind", "MenuItem"}, {"options", {{"text", "Hi"}}}});
    auto const menu = make("menu", "new", {{"kind", "Menu"}, {"options", {{"items", {item}}}}});
    // The answer holds the tray's id and rid; the rid is menu + 1, so the inline icon data takes
    // no resource id of its own.
    EXPECT_EQ(call("tray", "new",
                   {{"options",
                     {{"id", "agent"},
                      {"tooltip", "Agent"},
                      {"icon", {{"rgba", TWO_BY_ONE.pixels}, {"width", 2}, {"height", 1}}},
                      {"menu", menu},
                      {"showMenuOnLeftClick", false}}},
                    {"handler", "__CHANNEL__:9"}}),
              R"({"id":"agent","rid":)" + std::to_string(menu + 1) + "}");
    auto& icon = *fixture.desktop.tray_icons.back();
    EXPECT_EQ(icon.tooltip, "Agent");
    EXPECT_EQ(icon.image, TWO_BY_ONE);
    EXPECT_EQ(icon.menu, fixture.desktop.menus.back());

    platform::PixelRect const area{100, 0, 24, 24};
    // With showMenuOnLeftClick false, a left click pops nothing up while a right click does; both
    // clicks and the pointer entering are reported, three messages in all.
    icon.report({platform::TrayClick{platform::MouseButton::Left, platform::ButtonState::Released},
                 {110, 5},
                 area});
    EXPECT_EQ(icon.pop_ups, 0);
    icon.report({platform::TrayClick{platform::MouseButton::Right, platform::ButtonState::Released},
                 {110, 5},
                 area});
    EXPECT_EQ(icon.pop_ups, 1);
    icon.report({platform::TrayPointerEntered{}, {1, 2}, area});
    auto const messages = channel_messages(9);
    ASSERT_EQ(messages.size(), 3u);
    // Released is reported as "Up"; the position comes as floats and the rect as integers, as the
    // expected JSON shows.
    EXPECT_EQ(messages[0],
              json::parse(R"({"id":"agent","type":"Click","button":"Left","buttonState":"Up",
        "position":{"x":110.0,"y":5.0},"rect":{"position":{"x":100,"y":0},"size":{"width":24,"height":24}}})"));
    EXPECT_EQ(messages[2]["type"], "Enter");

    // get_by_id answers the rid as JSON text, which is parsed back to pass as rid.
    auto const rid = call("tray", "get_by_id", {{"id", "agent"}});
    EXPECT_EQ(call("tray", "set_visible", {{"rid", json::parse(rid)}, {"visible", false}}), "null");
    EXPECT_FALSE(icon.visible);
    EXPECT_EQ(
        call("tray", "set_show_menu_on_left_click", {{"rid", json::parse(rid)}, {"onLeft", true}}),
        "null");
    // After onLeft is set true, the same left click now pops the menu up.
    icon.report({platform::TrayClick{platform::MouseButton::Left, platform::ButtonState::Released},
                 {110, 5},
                 area});
    EXPECT_EQ(icon.pop_ups, 2);
    // Ids must be unique among live tray icons.
    EXPECT_EQ(call("tray", "new", {{"options", {{"id", "agent"}}}}),
              "error: a tray icon with the id `agent` already exists");

    // Closing the menu resource leaves it with the icon that shows it.
    EXPECT_EQ(call("resources", "close", {{"rid", menu}}), "null");
    // The native menu outlives its closed resource while the icon still shows it, and goes away
    // with the icon.
    EXPECT_EQ(fixture.desktop.menus.size(), 1u);
    EXPECT_EQ(call("tray", "remove_by_id", {{"id", "agent"}}), "null");
    EXPECT_TRUE(fixture.desktop.tray_icons.empty());
    EXPECT_TRUE(fixture.desktop.menus.empty());
    EXPECT_EQ(call("tray", "get_by_id", {{"id", "agent"}}), "null");
    // A second removal finds no icon and says so, unlike get_by_id, which answers null.
    EXPECT_EQ(call("tray", "remove_by_id", {{"id", "agent"}}),
              "error: no tray icon has the id `agent`");
}

TEST_F(ResourcePlugins, TrayCommandsTable) {
    // A tray made without options takes its rid as text for its id, as the get_by_id case below
    // expects.
    auto const tray = make("tray", "new", json::object());
    auto const image = make("image", "new", {{"rgba", {9, 9, 9, 9}}, {"width", 1}, {"height", 1}});
    std::string const id = std::to_string(tray);
    struct Case {
        std::string command;
        json arguments;
        std::string answer;
    };
    // The cases run in order against the same tray, so the state checked after the loop is what
    // the accepted cases left behind.
    std::vector<Case> const cases = {
        {"set_icon", {{"rid", tray}, {"icon", image}}, "null"},
        {"set_icon_with_as_template",
         {{"rid", tray}, {"icon", image}, {"asTemplate", true}},
         "null"},
        {"set_icon",
         {{"rid", tray}, {"icon", tray}},
         "error: invalid args `icon` for command `set_icon`: resource id " + id +
             " is not an image"},
        {"set_icon",
         {{"rid", tray}, {"icon", true}},
         "error: invalid args `icon` for command `set_icon`: invalid type: boolean `true`, "
         "expected an image resource id, rgba data, file bytes or a path"},
        {"set_menu",
         {{"rid", tray}, {"menu", image}},
         "error: invalid args `menu` for command `set_menu`: resource id " + std::to_string(image) +
             " is not a menu"},
        {"set_menu", {{"rid", tray}, {"menu", nullptr}}, "null"},
        {"set_tooltip", {{"rid", tray}, {"tooltip", "T"}}, "null"},
        {"set_tooltip", {{"rid", tray}, {"tooltip", nullptr}}, "null"},
        // What this platform's icon cannot show is still read, and changes nothing it shows.
        {"set_title", {{"rid", tray}, {"title", "Shown on macOS"}}, "null"},
        {"set_title", {{"rid", tray}}, "null"},
        {"set_title",
         {{"rid", tray}, {"title", 5}},
         "error: invalid args `title` for command `set_title`: invalid type: integer `5`, expected "
         "a string"},
        {"set_temp_dir_path", {{"rid", tray}, {"path", "/tmp"}}, "null"},
        {"set_temp_dir_path", {{"rid", tray}, {"path", nullptr}}, "null"},
        {"set_temp_dir_path",
         {{"rid", tray}, {"path", 5}},
         "error: invalid args `path` for command `set_temp_dir_path`: invalid type: integer `5`, "
         "expected a string"},
        {"set_temp_dir_path",
         {{"rid", image}, {"path", "/tmp"}},
         "error: resource id " + std::to_string(image) + " is not a tray icon"},
        {"set_icon_as_template", {{"rid", tray}, {"asTemplate", true}}, "null"},
        {"set_icon_as_template",
         {{"rid", tray}},
         "error: invalid args `asTemplate` for command `set_icon_as_template`: command "
         "set_icon_as_template missing required key asTemplate"},
        // A value the page leaves out is absent: one that may be none is none, a required one is
        // refused for its absence and for null alike.
        {"set_visible",
         {{"rid", tray}},
         "error: invalid args `visible` for command `set_visible`: command set_visible missing "
         "required key visible"},
        {"set_visible",
         {{"rid", tray}, {"visible", nullptr}},
         "error: invalid args `visible` for command `set_visible`: invalid type: null, expected a "
         "boolean"},
        {"set_visible",
         {{"rid", tray}, {"visible", "yes"}},
         "error: invalid args `visible` for command `set_visible`: invalid type: string \"yes\", "
         "expected a boolean"},
        {"set_visible",
         {{"rid", image}, {"visible", true}},
         "error: resource id " + std::to_string(image) + " is not a tray icon"},
        {"get_by_id", {{"id", id}}, id},
        {"get_by_id",
         {{"id", 5}},
         "error: invalid args `id` for command `get_by_id`: invalid type: integer `5`, expected a "
         "string"},
    };
    // The only tray icon, taken before the table so its final state can be checked.
    auto& icon = *fixture.desktop.tray_icons.back();
    for (auto const& test : cases) {
        SCOPED_TRACE(test.command + " " + test.arguments.dump());
        EXPECT_EQ(call("tray", test.command, test.arguments), test.answer);
    }
    // The last accepted image is kept; the tooltip set to T is cleared to empty by null; the menu
    // is cleared by null; the refused set_visible calls leave it visible; and no pop-up happened.
    EXPECT_EQ(icon.image, (platform::RgbaImage{{9, 9, 9, 9}, 1, 1}));
    EXPECT_EQ(icon.tooltip, "");
    EXPECT_TRUE(icon.visible);
    EXPECT_EQ(icon.menu, nullptr);
    EXPECT_EQ(icon.pop_ups, 0);

    // An icon left out takes the image away, as null does.
    EXPECT_EQ(call("tray", "set_icon", {{"rid", tray}}), "null");
    // With no icon, the fake shows one transparent pixel.
    EXPECT_EQ(icon.image, (platform::RgbaImage{{0, 0, 0, 0}, 1, 1}));
}

TEST_F(ResourcePlugins, APageItemNamedLikeAShellItemNeverReachesTheShellsMenuHandlers) {
    std::vector<std::string> seen;
    // A shell menu handler that records every id it is given.
    fixture.app->add_menu_handler(
        [&seen](runtime::App&, runtime::MenuEvent const& event) { seen.push_back(event.id); });
    auto const quit = make("menu", "new", {{"kind", "MenuItem"}, {"options", {{"id", "quit"}}}});
    make("menu", "new", {{"kind", "Menu"}, {"options", {{"items", {quit}}}}});
    fixture.desktop.menus.back()->activated(std::to_string(quit));
    // Flushes queued work, so any handler call posted to the loop would have run before the check.
    fixture.desktop.loop->run_queued();
    EXPECT_TRUE(seen.empty());
}

TEST_F(ResourcePlugins, MenuAndTrayReadersRefuseHostileArgumentsAsErrors) {
    auto const menu = make("menu", "new", {{"kind", "Menu"}});
    auto const item = make("menu", "new", {{"kind", "MenuItem"}, {"options", {{"text", "A"}}}});
    auto const tray = make("tray", "new", json::object());
    struct Slot {
        std::string plugin;
        std::string command;
        json others;
        std::string key;
    };
    // Each slot names one argument to replace with a hostile value while the other arguments stay
    // valid, so any refusal can come only from that key.
    for (auto const& [group, command, others, key] : std::vector<Slot>{
             {"menu", "new", json::object(), "kind"},
             {"menu", "append", {{"items", {item}}}, "rid"},
             {"menu", "append", {{"rid", menu}}, "items"},
             {"menu", "insert", {{"rid", menu}, {"items", {item}}}, "position"},
             {"menu", "remove_at", {{"rid", menu}}, "position"},
             {"menu", "get", {{"rid", menu}}, "id"},
             {"menu", "set_text", {{"text", "B"}}, "rid"},
             {"menu", "set_text", {{"rid", item}}, "text"},
             {"menu", "set_enabled", {{"rid", item}}, "enabled"},
             {"menu", "popup", {{"rid", menu}}, "window"},
             {"tray", "set_tooltip", {{"tooltip", "t"}}, "rid"},
             {"tray", "set_icon", {{"rid", tray}}, "icon"},
             {"tray", "set_visible", {{"rid", tray}}, "visible"},
             {"tray", "set_menu", {{"rid", tray}}, "menu"},
         }) {
        for (auto const& value : hostile_scalar_arguments()) {
            auto arguments = others;
            arguments[key] = value;
            // A huge list of ids is a list all the same: each id is then looked up and refused.
            bool const ids = key == "items" && value.is_array() && value.at(0).is_number();
            // Every other value must be refused while reading the named key, with the command and
            // key in the message; the streamed dump, cut to 80 characters, names the value that
            // failed.
            EXPECT_THAT(
                call(group, command, arguments),
                StartsWith(ids ? "error: resource id 7 is invalid"
                               : "error: invalid args `" + key + "` for command `" + command + "`"))
                << group << " " << command << " " << key << " " << value.dump().substr(0, 80);
        }
    }
}

} // namespace
} // namespace velmora::testing
