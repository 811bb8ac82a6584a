/*
 * Tests how the menu and tray plugins of the MenuTrayPlugins fixture handle icons. An icon given
 * as a file path or as bytes is decoded on a worker task, and only then does a loop task apply it
 * and answer. The queued context lets each test run workers and loop tasks one at a time. Menus
 * scale icons to the menu-icon side. A decode that finishes late must not overwrite a later
 * change, and generated tray ids must avoid ids already taken.
 */
#include "plugins/core/image_resource.h"
#include "support/menu_tray_plugins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace velmora::testing {
namespace {

using nlohmann::json;

// The macro and the literal are joined by string-literal concatenation.
std::string const ICON_PATH = VELMORA_SOURCE_DIR "/icons/128x128.png";

json icon_file_bytes() {
    std::ifstream file(ICON_PATH, std::ios::binary);
    // A byte vector converts to a JSON array of numbers, the form in which the icon bytes are
    // sent.
    return json(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
}

class IconsOffTheLoop : public ::testing::Test, protected MenuTrayPlugins {};

TEST_F(IconsOffTheLoop, IconFilesAndBytesAreDecodedOnAWorkerBeforeTheLoopShowsThem) {
    // Made first, so the routes below can name these resources by their rids.
    auto const icon_item = make(menu, "new", {{"kind", "Icon"}});
    auto const tray_icon = make(tray, "new", json::object());
    struct Route {
        std::string name;
        runtime::Plugin& plugin;
        std::string command;
        json arguments;
    };
    std::vector<Route> const routes = {
        {"tray|new, path", tray, "new", {{"options", {{"icon", ICON_PATH}}}}},
        {"tray|set_icon, bytes",
         tray,
         "set_icon",
         {{"rid", tray_icon}, {"icon", icon_file_bytes()}}},
        {"tray|set_icon_with_as_template, path",
         tray,
         "set_icon_with_as_template",
         {{"rid", tray_icon}, {"icon", ICON_PATH}, {"asTemplate", false}}},
        {"menu|new Icon, path",
         menu,
         "new",
         {{"kind", "Icon"}, {"options", {{"icon", ICON_PATH}}}}},
        {"menu|new Submenu, bytes",
         menu,
         "new",
         {{"kind", "Submenu"}, {"options", {{"icon", icon_file_bytes()}}}}},
        {"menu|set_icon, path", menu, "set_icon", {{"rid", icon_item}, {"icon", ICON_PATH}}},
    };
    for (auto const& route : routes) {
        SCOPED_TRACE(route.name);
        // send leaves the answer pending, so each step below can be checked.
        auto const responder = send(route.plugin, route.command, route.arguments);
        // Before the worker runs nothing waits on the loop. After it runs, the decoded icon waits
        // for one loop task, and the answer comes only when that task runs.
        EXPECT_EQ(context.waiting_loop_tasks(), 0u);
        ASSERT_EQ(context.waiting_workers(), 1u);
        context.run_worker();
        EXPECT_FALSE(responder->answer());
        EXPECT_EQ(context.waiting_loop_tasks(), 1u);
        context.run_loop();
        EXPECT_THAT(responder->answer_text(), ::testing::Not(::testing::StartsWith("error")));
    }
    // Both tray icons, the one made first and the one made by the "tray|new" route, end up showing
    // the 128-pixel-wide file.
    EXPECT_EQ(context.fakes.tray_icons.at(0)->image->width, 128u);
    EXPECT_EQ(context.fakes.tray_icons.at(1)->image->width, 128u);
}

TEST_F(IconsOffTheLoop, MenusDrawIconsAtTheMenuIconSize) {
    // Every menu icon below is expected at side 16.
    context.fakes.menu_icon_side = 16;
    auto const from_file =
        make(menu, "new", {{"kind", "Icon"}, {"options", {{"icon", ICON_PATH}}}});
    // A resource image, twice as wide as high, and one smaller than the menu-icon size.
    auto const wide = resources->add(std::make_shared<plugins::ImageResource>(
        platform::RgbaImage{std::vector<std::uint8_t>(64 * 32 * 4, 200), 64, 32}),
        "main");
    auto const from_resource = make(menu, "new", {{"kind", "Icon"}});
    EXPECT_EQ(ask(menu, "set_icon", {{"rid", from_resource}, {"icon", wide}}), "null");
    // 16 values make the 2 × 2 × 4 RGBA bytes.
    json const small_icon = {{"rgba", std::vector<int>(16, 255)}, {"width", 2}, {"height", 2}};
    auto const small =
        make(menu, "new", {{"kind", "Submenu"}, {"options", {{"icon", small_icon}}}});
    make(menu, "new",
         {{"kind", "Menu"}, {"options", {{"items", {from_file, from_resource, small}}}}});

    auto const& entries = context.fakes.menus.back()->entries;
    ASSERT_EQ(entries.size(), 3u);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    for (auto const& entry : entries) {
        ASSERT_TRUE(entry.icon);
        EXPECT_EQ(entry.icon->pixels.size(),
                  std::size_t{entry.icon->width} * entry.icon->height * 4);
        sizes.emplace_back(entry.icon->width, entry.icon->height);
    }
    // 128 × 128 becomes 16 × 16, 64 × 32 keeps its aspect as 16 × 8, and the 2 × 2 icon is
    // enlarged to 16 × 16.
    EXPECT_EQ(sizes,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{16, 16}, {16, 8}, {16, 16}}));
    // A uniform value of 200 stays 200 after scaling.
    EXPECT_EQ(entries[1].icon->pixels, std::vector<std::uint8_t>(16 * 8 * 4, 200));
}

TEST_F(IconsOffTheLoop, AnIconChangeDecodedLateNeverUndoesALaterOne) {
    auto const icon = make(tray, "new", json::object());
    auto const item = make(menu, "new", {{"kind", "Icon"}});
    make(menu, "new", {{"kind", "Menu"}, {"options", {{"items", {item}}}}});
    auto const slow_tray = send(tray, "set_icon", {{"rid", icon}, {"icon", ICON_PATH}});
    auto const cleared_tray = send(tray, "set_icon", {{"rid", icon}, {"icon", nullptr}});
    auto const slow_item = send(menu, "set_icon", {{"rid", item}, {"icon", ICON_PATH}});
    auto const cleared_item = send(menu, "set_icon", {{"rid", item}, {"icon", nullptr}});
    // The later changes finish first.
    ASSERT_EQ(context.waiting_workers(), 4u);
    // After the two clearing changes are decoded and applied, settle runs the slow file decodes.
    // The checks below show those results did not replace the cleared state.
    context.run_worker(3);
    context.run_worker(1);
    context.run_loop();
    context.settle();
    for (auto const& responder : {slow_tray, cleared_tray, slow_item, cleared_item}) {
        EXPECT_EQ(responder->answer_text(), "null");
    }
    // A width of 1 rather than 128 shows the tray kept the cleared icon.
    EXPECT_EQ(context.fakes.tray_icons.at(0)->image->width, 1u);
    EXPECT_FALSE(context.fakes.menus.back()->entries.at(0).icon);
}

TEST_F(IconsOffTheLoop, GeneratedTrayIdsNeverTakeOneInUse) {
    // Resource numbers count from 1: the third and the fifth icon would be "3" and "5".
    std::vector<json> made;
    // Two icons claim "3" and "5" themselves, so the generated ids for the third and fifth icons
    // must differ from them.
    for (auto const& options : {json{{"id", "3"}}, json{{"id", "3-1"}}, json::object(),
                                json{{"id", "5"}}, json::object()}) {
        // Tray "new" answers an object holding both the id and the resource number rid.
        made.push_back(json::parse(ask(tray, "new", {{"options", options}})));
    }
    for (auto const& one : made) {
        // Each id looks up its own rid, and no two ids are equal.
        EXPECT_EQ(ask(tray, "get_by_id", {{"id", one["id"]}}), one["rid"].dump()) << one.dump();
        for (auto const& other : made) {
            EXPECT_TRUE(&one == &other || one["id"] != other["id"]) << one.dump() << other.dump();
        }
    }
    EXPECT_EQ(context.fakes.tray_icons.size(), 5u);
}

} // namespace
} // namespace velmora::testing
