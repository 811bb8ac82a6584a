#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::config {

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

// One piece of a component pattern: fixed text, or a group with its prefix and suffix.
struct PatternPart {
    PartType type = PartType::FixedText;
    // The fixed text (canonical) or the regexp group's text.
    std::string value;
    PartModifier modifier = PartModifier::None;
    std::string name;
    std::string prefix;
    std::string suffix;
};

// A component's separator (which a segment wildcard never crosses) and the character that a
// group takes as its prefix; both empty where the component has none.
struct PatternOptions {
    std::string_view delimiter;
    std::string_view prefix;
};

inline constexpr PatternOptions DEFAULT_PATTERN_OPTIONS{"", ""};
inline constexpr PatternOptions HOSTNAME_PATTERN_OPTIONS{".", ""};
inline constexpr PatternOptions PATHNAME_PATTERN_OPTIONS{"/", "/"};

// Turns fixed text into the component's canonical form.
using PatternEncoder = Result<std::string> (*)(std::string_view);

// Parses one component's pattern text into parts; fixed text, prefixes and suffixes pass
// through the encoder.
[[nodiscard]] Result<std::vector<PatternPart>>
parse_pattern_parts(std::string_view input, PatternOptions options, PatternEncoder encode);

// The anchored ECMAScript regular expression that the parts match.
std::string generate_pattern_regexp(std::vector<PatternPart> const& parts, PatternOptions options);

} // namespace velmora::config
