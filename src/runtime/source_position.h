#pragma once

#include "config/fatal.h"

#include <source_location>
#include <string_view>

namespace velmora::runtime {

// The caller's place in the source tree for a fatal report, from "src/" on, so that no build
// machine's folders show.
inline config::SourcePosition here(std::source_location where = std::source_location::current()) {
    std::string_view file = where.file_name();
    if (auto const at = file.rfind("src/"); at != std::string_view::npos) {
        file.remove_prefix(at);
    }
    return {file, static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column())};
}

} // namespace velmora::runtime
