#include "config/workbench_url.h"

namespace velmora::config {

// The product's address, so that tests see what the shipped executable carries.
std::string_view workbench_url_text() {
    return "https://workbench.velmora.example/app";
}

} // namespace velmora::config
