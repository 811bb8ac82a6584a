#include "platform/process.h"

#include "platform/utf8.h"

#include <filesystem>
#include <system_error>

namespace velmora::platform {

Result<std::string> current_executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return make_error(error.message() + " (os error " + std::to_string(error.value()) + ")");
    }
    // File names are bytes here; the text goes into UTF-8 files and answers.
    return to_valid_utf8(path.native());
}

char path_separator() {
    return '/';
}

char path_list_delimiter() {
    return ':';
}

} // namespace velmora::platform
