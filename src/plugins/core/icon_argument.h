#pragma once

#include "platform/error.h"
#include "platform/image.h"
#include "runtime/plugin.h"
#include "runtime/resource_table.h"

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace velmora::plugins {

// The icon a menu or tray command carries, made ready on a worker so that the loop thread reads
// no file and decodes nothing.
struct IconArgument {
    // The image of file bytes, a path or rgba data. Nothing when the page gave no icon, null, or
    // the number of an image resource: that is looked up on the loop, where the table's other
    // kinds, which hold desktop objects, must be let go.
    std::optional<Result<platform::RgbaImage>> decoded;
    // The side menus draw icons at; nothing for tray icons, which the desktop sizes itself.
    std::optional<std::uint32_t> fit;
    // Where the command stands among the icon changes its plugin was given.
    std::uint64_t order = 0;
};

// The value under "icon" in the call's "options" object, or nullptr.
nlohmann::json const* icon_option(runtime::Invocation const& call);

// Reads and decodes the icon the page gave as `value` (nullptr when it gave none). Any thread;
// meant for a worker.
[[nodiscard]] IconArgument prepare_icon(nlohmann::json const* value,
                                        std::optional<std::uint32_t> fit, std::uint64_t order);

// The image of the icon the page gave as `value`: what the worker made of it, or the image
// resource it names; fitted to the menu-icon size for menus. Loop thread.
[[nodiscard]] Result<platform::RgbaImage> icon_image(nlohmann::json const& value,
                                                     IconArgument& icon,
                                                     runtime::ResourceTable const& resources);

// True when a change of this order may be shown: none given after it was shown first. Records it
// as the last one shown. Loop thread.
bool takes_turn(std::uint64_t& last_shown, std::uint64_t order);

} // namespace velmora::plugins
