#pragma once

#include <string_view>

namespace velmora::config {

// The remote workbench address as text; each executable links its own definition, so the
// product binary and the loopback variants differ in this one function only.
std::string_view workbench_url_text();

} // namespace velmora::config
