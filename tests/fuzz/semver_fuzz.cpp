/*
 * Fuzzes the semantic-version parser by writing each accepted version back out and aborting when
 * the text differs from the input. The writer rebuilds major.minor.patch, then the pre-release
 * parts after '-' and the build parts after '+', each joined by dots. For example, 1.2.3-rc.1+b5
 * comes back as the same text.
 */
#include "config/semver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Puts a dot only between parts, so {"rc","1"} gives "rc.1" and an empty list gives an empty
// string.
std::string joined(std::vector<std::string> const& parts) {
    std::string text;
    for (auto const& part : parts) {
        text += (text.empty() ? "" : ".") + part;
    }
    return text;
}

std::string written(velmora::config::SemanticVersion const& version) {
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                       std::to_string(version.patch);
    if (!version.pre_release.empty()) {
        text += "-" + joined(version.pre_release);
    }
    if (!version.build_metadata.empty()) {
        text += "+" + joined(version.build_metadata);
    }
    return text;
}

} // namespace

// A version the parser accepts is exactly the text it came from (the grammar is strict).
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto const version = velmora::config::SemanticVersion::parse(text);
    if (version && written(*version) != text) {
        std::abort();
    }
    return 0;
}
