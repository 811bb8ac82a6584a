#pragma once

#include "platform/error.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

// What starts at login: the name the store files it under, the program and its arguments.
struct StartAtLoginEntry {
    std::string value_name;
    std::string executable_path;
    std::vector<std::string> launch_arguments;
    bool operator==(StartAtLoginEntry const&) const = default;
};

// The system's store of programs started at login, for one entry. Every call looks at the store
// afresh; nothing is cached. Errors carry the system's message and its "(os error N)". Any thread,
// several at once.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    [[nodiscard]] virtual Result<void> enable() = 0;
    [[nodiscard]] virtual Result<void> disable() = 0;
    [[nodiscard]] virtual Result<bool> is_enabled() = 0;
};

// The back end's store for the entry. Any thread.
std::unique_ptr<LoginItems> create_login_items(StartAtLoginEntry entry);

} // namespace velmora::platform
