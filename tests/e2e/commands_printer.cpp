// Prints every command of every manifest as the bridge names it ("plugin:window|show"), one a
// line, so an end-to-end test can call each of them from a page.

#include "config/permission/manifest_sources.h"

#include <iostream>
#include <string_view>

int main() {
    for (auto const& manifest : velmora::config::manifest_sources()) {
        std::string_view group = manifest.key;
        if (group.starts_with("core:")) {
            group.remove_prefix(5);
        }
        for (auto const command : manifest.commands) {
            std::cout << "plugin:" << group << "|" << command << "\n";
        }
    }
}
