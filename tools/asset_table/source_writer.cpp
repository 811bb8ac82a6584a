/*
 * Renders a PerfectHash and its compressed assets as C++ source text. The text holds one byte
 * array per asset, named by its slot, then a displacement array and an entry array in slot order
 * that pairs each escaped path with its bytes. An aggregate at the end names all three along with
 * the hash parameter. write_asset_source joins the pieces from the helpers and reaches assets
 * through slot_keys, so entry i is the key placed in slot i.
 */
#include "source_writer.h"

#include <cstdio>

namespace velmora::asset_gen {
namespace {

std::string hex(std::uint64_t value, int digits) {
    // The buffer holds "0x", the digits and snprintf's terminating null, which the resize drops,
    // so hex(0xab, 2) returns "0xab".
    std::string text(static_cast<std::size_t>(digits) + 3, '\0');
    std::snprintf(text.data(), text.size(), "0x%0*llx", digits,
                  static_cast<unsigned long long>(value));
    text.resize(text.size() - 1);
    return text;
}

// Octal escapes have at most three digits, so no following character can extend them.
std::string string_literal(std::string_view text) {
    std::string literal = "\"";
    for (char const c : text) {
        auto const byte = static_cast<unsigned char>(c);
        // Printable ASCII other than quote and backslash passes through; every other byte,
        // including each byte of a UTF-8 path, becomes a three-digit octal escape, so '"' becomes
        // \042.
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
            literal += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            literal += escape;
        }
    }
    return literal + "\"";
}

std::string byte_array(std::string const& name, std::span<std::uint8_t const> bytes) {
    std::string text = "constexpr std::uint8_t " + name + "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Twelve bytes go on each line, each followed by a comma, which C++ allows after the last
        // initializer.
        text += i % 12 == 0 ? "\n    " : " ";
        text += hex(bytes[i], 2) + ",";
    }
    return text + "\n};\n";
}

std::string displacement_array(PerfectHash const& hash) {
    std::string text = "constexpr perfect_hash::Displacement ASSET_DISPLACEMENTS[] = {\n";
    for (auto const& [d1, d2] : hash.displacements) {
        // The U suffix keeps each value unsigned in the generated source.
        text += "    {" + std::to_string(d1) + "U, " + std::to_string(d2) + "U},\n";
    }
    return text + "};\n";
}

} // namespace

std::string write_asset_source(PerfectHash const& hash, std::span<StoredAsset const> assets) {
    std::string const parameter = hex(hash.parameter, 16) + "ULL";
    std::string source = "// Written by velmora-asset-gen at build time; change the generator, "
                         "not this file.\n"
                         "#include \"config/asset_table_data.h\"\n\n"
                         "namespace velmora::config {\nnamespace {\n\n";
    std::string entries = "constexpr AssetEntry ASSET_ENTRIES[] = {\n";
    for (std::size_t slot = 0; slot < hash.slot_keys.size(); ++slot) {
        StoredAsset const& asset = assets[hash.slot_keys[slot]];
        std::string const name = "ASSET_" + std::to_string(slot);
        source += byte_array(name, asset.stored) + "\n";
        entries += "    {" + string_literal(asset.path) + ", " + name + "},\n";
    }
    // All byte arrays come before the entries because the entries name them.
    source += displacement_array(hash) + "\n" + entries + "};\n\n} // namespace\n\n";
    // The asset map and the page-hash map get the same parameter string.
    source += "constinit AssetTableData const GENERATED_ASSET_TABLE{\n"
              "    .assets = {" +
              parameter +
              ", ASSET_DISPLACEMENTS, ASSET_ENTRIES},\n"
              "    .global_hashes = {},\n"
              "    .page_hashes = {" +
              parameter +
              ", {}, {}},\n"
              "};\n\n} // namespace velmora::config\n";
    return source;
}

} // namespace velmora::asset_gen
