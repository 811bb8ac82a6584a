/*
 * Answers the tray commands a page sends by creating, changing and removing tray icons kept in the
 * shared resource table. handle accepts the listed commands and hands each one to the loop. For
 * the three commands that carry an icon, a first step prepares the image and tags it with an order
 * number from m_icon_changes, and then run receives it. run sends "new" to create, the id commands
 * to a lookup in m_by_id, and every other command to change on the icon named by its rid. m_by_id
 * holds weak pointers, so an icon closed elsewhere drops out the next time by_id looks up its id.
 * Native reports go through on_report to the page's handler, and a report can also pop up the
 * icon's menu.
 */
#include "plugins/core/tray_plugin.h"

#include "plugins/core/image_resource.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"

#include <array>

namespace velmora::plugins {
namespace {

using nlohmann::json;

// handle returns false for any command outside this list, and run treats every entry not caught
// earlier as a change to an icon named by rid.
constexpr std::array<std::string_view, 12> COMMANDS{"get_by_id",
                                                    "new",
                                                    "remove_by_id",
                                                    "set_icon",
                                                    "set_icon_as_template",
                                                    "set_icon_with_as_template",
                                                    "set_menu",
                                                    "set_show_menu_on_left_click",
                                                    "set_temp_dir_path",
                                                    "set_title",
                                                    "set_tooltip",
                                                    "set_visible"};

// Re-wraps the error of a Result of any value type, so a failed string or object read can be
// returned from a function whose result type differs.
template <typename T> std::unexpected<Error> failed(Result<T> const& result) {
    return std::unexpected(result.error());
}

// Middle breaks out of the switch to the shared final return, so any value outside the three cases
// is also named "Middle".
std::string_view button_name(platform::MouseButton button) {
    switch (button) {
    case platform::MouseButton::Left:
        return "Left";
    case platform::MouseButton::Right:
        return "Right";
    case platform::MouseButton::Middle:
        break;
    }
    return "Middle";
}

// What the page's handler receives for one report of the icon.
json event_json(platform::TrayEvent const& event, std::string const& id) {
    // "position" is the pointer's point and "rect" is the icon's bounds. For example, releasing
    // the right button gives type "Click", button "Right" and buttonState "Up".
    json message = {
        {"id", id},
        {"position", {{"x", event.position.x}, {"y", event.position.y}}},
        {"rect",
         {{"position", {{"x", event.icon.x}, {"y", event.icon.y}}},
          {"size", {{"width", event.icon.width}, {"height", event.icon.height}}}}},
    };
    // The kinds are checked in this order, and anything that is not a click, double click, enter
    // or move is reported as "Leave".
    if (auto const* click = std::get_if<platform::TrayClick>(&event.kind)) {
        message["type"] = "Click";
        message["button"] = button_name(click->button);
        // Only Pressed maps to "Down"; any other state maps to "Up".
        message["buttonState"] = click->state == platform::ButtonState::Pressed ? "Down" : "Up";
    } else if (auto const* twice = std::get_if<platform::TrayDoubleClick>(&event.kind)) {
        message["type"] = "DoubleClick";
        message["button"] = button_name(twice->button);
    } else if (std::holds_alternative<platform::TrayPointerEntered>(event.kind)) {
        message["type"] = "Enter";
    } else if (std::holds_alternative<platform::TrayPointerMoved>(event.kind)) {
        message["type"] = "Move";
    } else {
        message["type"] = "Leave";
    }
    return message;
}

// Commands whose icon is read and decoded on a worker first.
bool carries_icon(std::string_view command) {
    return command == "new" || command == "set_icon" || command == "set_icon_with_as_template";
}

// Only a released single click opens the menu, never a press or a double click. Right always
// qualifies, and Left qualifies only when on_left_click is set; a left release with it false
// returns false.
bool opens_menu(platform::TrayEvent const& event, bool on_left_click) {
    auto const* click = std::get_if<platform::TrayClick>(&event.kind);
    return click && click->state == platform::ButtonState::Released &&
           (click->button == platform::MouseButton::Right ||
            (on_left_click && click->button == platform::MouseButton::Left));
}

// The resource is held only weakly, so a report that arrives after the icon is gone is dropped
// here.
void on_report(std::weak_ptr<TrayResource> const& weak, platform::TrayEvent const& event) {
    auto const tray = weak.lock();
    if (!tray) {
        return;
    }
    // Reports reach the page only when it passed a handler to "new". The menu pop-up below does
    // not depend on the handler.
    if (tray->handler) {
        tray->handler->send(event_json(event, tray->id));
    }
    if (tray->menu && opens_menu(event, tray->menu_on_left_click)) {
        tray->native->pop_up_menu();
    }
}

json const NO_VALUE = nullptr;

// An image that shows nothing: this platform's icon has no way to hold none.
platform::RgbaImage const EMPTY_IMAGE{std::vector<std::uint8_t>(4, 0), 1, 1};

} // namespace

// handle and create dereference m_context, so this must run before any command arrives.
Result<void> TrayPlugin::initialize(runtime::AppContext& context) {
    m_context = &context;
    return {};
}

bool TrayPlugin::handle(runtime::Invocation& call) {
    if (!is_one_of(call.command, COMMANDS)) {
        return false;
    }
    // The other commands run directly with an empty IconArgument; of the commands that reach
    // change, only the icon-setting ones read it.
    if (!carries_icon(call.command)) {
        answer_on_loop(*m_context, call, [this](runtime::Invocation const& call) {
            IconArgument none;
            return run(call, none);
        });
        return true;
    }
    answer_on_loop_after(
        *m_context, call,
        [order = ++m_icon_changes](runtime::Invocation const& call) {
            // "new" carries its icon inside its options, found by icon_option, while the set_icon
            // commands carry a top-level "icon" argument.
            auto const* value =
                call.command == "new" ? icon_option(call) : runtime::find_argument(call, "icon");
            return prepare_icon(value, std::nullopt, order);
        },
        [this](runtime::Invocation const& call, IconArgument icon) { return run(call, icon); });
    return true;
}

CommandResult TrayPlugin::run(runtime::Invocation const& call, IconArgument& icon) {
    if (call.command == "new") {
        return create(call, icon);
    }
    // These two commands name the icon by its page id, not by its resource number.
    if (call.command == "get_by_id" || call.command == "remove_by_id") {
        auto const id = runtime::read_argument(call, "id", runtime::read_string);
        if (!id) {
            return failed(id);
        }
        auto const tray = by_id(*id);
        if (call.command == "get_by_id") {
            // A missing id is not an error for get_by_id: it answers null.
            return json_result(tray ? json(tray->rid) : json(nullptr));
        }
        if (!tray) {
            return make_error("no tray icon has the id `" + *id + "`");
        }
        // The map entry is erased before close runs, so the id is free again even when close
        // fails.
        m_by_id.erase(*id);
        auto const closed = m_resources->close(tray->rid);
        return closed ? json_result(nullptr) : failed(closed);
    }
    // A failed read and a failed lookup end up in the same Result, so one check covers both.
    auto const rid = runtime::read_argument(call, "rid", runtime::read_u32);
    auto const tray = rid ? m_resources->get<TrayResource>(*rid)
                          : Result<std::shared_ptr<TrayResource>>(failed(rid));
    if (!tray) {
        return failed(tray);
    }
    return change(call, **tray, icon);
}

// Options are read and the id is checked first, then the handler channel, the native icon and the
// options are applied. The icon is registered only at the end, so an earlier failure leaves
// nothing in the table or in m_by_id.
CommandResult TrayPlugin::create(runtime::Invocation const& call, IconArgument& icon) {
    json::object_t options;
    // An absent or null "options" argument counts as an empty object, but a present value that is
    // not an object fails.
    if (auto const* given = runtime::find_argument(call, "options"); given && !given->is_null()) {
        auto const object = runtime::read_argument(call, "options", runtime::read_object);
        if (!object) {
            return failed(object);
        }
        options = **object;
    }
    runtime::FieldReader const fields(options);
    auto const id = fields.optional("id", runtime::read_string);
    if (!id) {
        return make_error(
            runtime::invalid_args_message("options", call.command, id.error().message));
    }
    // by_id finds live icons only, so the id of an icon that is already gone may be taken again.
    if (*id && by_id(**id)) {
        return make_error("a tray icon with the id `" + **id + "` already exists");
    }
    auto tray = std::make_shared<TrayResource>();
    if (auto const* given = runtime::find_argument(call, "handler"); given && !given->is_null()) {
        // The channel is bound to the web view that made the call.
        auto channel = m_context->channel(*given, call.webview_label);
        if (!channel) {
            return failed(channel);
        }
        tray->handler = std::move(*channel);
    }
    auto native = m_context->desktop().create_tray_icon(
        [weak = std::weak_ptr(tray)](platform::TrayEvent const& event) { on_report(weak, event); });
    if (!native) {
        return failed(native);
    }
    tray->native = std::move(*native);
    if (auto applied = apply_options(options, *tray, icon); !applied) {
        return make_error(
            runtime::invalid_args_message("options", call.command, applied.error().message));
    }
    // The rid exists only after add, and free_id builds the default id from it.
    tray->rid = m_resources->add(tray, call.webview_label);
    tray->id = *id ? **id : free_id(tray->rid);
    m_by_id[tray->id] = tray;
    return json_result({{"rid", tray->rid}, {"id", tray->id}});
}

// The icon and the menu are set before tooltip, title and showMenuOnLeftClick are checked, so a
// bad later field fails after those two are already applied; create then discards the whole icon.
Result<void> TrayPlugin::apply_options(json::object_t const& options, TrayResource& tray,
                                       IconArgument& icon) {
    runtime::FieldReader const fields(options);
    if (auto shown = set_icon(fields.find("icon"), tray, icon); !shown) {
        return shown;
    }
    if (auto menu = set_menu(fields.find("menu"), tray); !menu) {
        return menu;
    }
    auto const tooltip = fields.optional("tooltip", runtime::read_string);
    if (!tooltip) {
        return failed(tooltip);
    }
    auto const title = fields.optional("title", runtime::read_string);
    if (!title) {
        return failed(title);
    }
    // Absent means true, so the menu opens on a left click unless the page turns that off.
    auto const on_left = fields.or_default("showMenuOnLeftClick", runtime::read_bool, true);
    if (!on_left) {
        return failed(on_left);
    }
    // The tooltip changes only when one is given, but the title is always replaced, and an absent
    // title becomes empty.
    if (*tooltip) {
        tray.native->set_tooltip(**tooltip);
    }
    tray.title = *title;
    tray.menu_on_left_click = *on_left;
    return {};
}

CommandResult TrayPlugin::change(runtime::Invocation const& call, TrayResource& tray,
                                 IconArgument& icon) {
    std::string_view const command = call.command;
    // Turns a setter's failure into an invalid-arguments message naming the key, and turns success
    // into a null answer.
    auto wrap = [&call](std::string_view key, Result<void> const& done) -> CommandResult {
        if (!done) {
            return make_error(
                runtime::invalid_args_message(key, call.command, done.error().message));
        }
        return json_result(nullptr);
    };
    if (command == "set_icon" || command == "set_icon_with_as_template") {
        // An absent or null icon takes the icon's image away.
        auto const* value = runtime::find_argument(call, "icon");
        // NO_VALUE stands in for an absent argument because set_icon treats a null pointer as
        // "leave unchanged" and a JSON null as "clear".
        return wrap("icon", set_icon(value ? value : &NO_VALUE, tray, icon));
    }
    if (command == "set_menu") {
        // An absent or null menu takes the icon's menu away.
        return wrap("menu", set_menu(runtime::find_argument(call, "menu"), tray));
    }
    if (command == "set_tooltip" || command == "set_title") {
        // Selects the argument key from the command name.
        auto const key = command == "set_tooltip" ? "tooltip" : "title";
        std::optional<std::string> text;
        // An absent or null argument clears the text: the tooltip becomes an empty string and the
        // title becomes empty.
        if (auto const* given = runtime::find_argument(call, key); given && !given->is_null()) {
            auto read = runtime::read_argument(call, key, runtime::read_string);
            if (!read) {
                return failed(read);
            }
            text = std::move(*read);
        }
        if (command == "set_tooltip") {
            tray.native->set_tooltip(text.value_or(""));
        } else {
            // Shown beside the icon only on macOS; kept for the page.
            tray.title = std::move(text);
        }
        return json_result(nullptr);
    }
    if (command == "set_visible" || command == "set_show_menu_on_left_click" ||
        command == "set_icon_as_template") {
        // Each command reads its own boolean key; for example, set_show_menu_on_left_click reads
        // "onLeft".
        auto const key = command == "set_visible"                   ? "visible"
                         : command == "set_show_menu_on_left_click" ? "onLeft"
                                                                    : "asTemplate";
        auto const value = runtime::read_argument(call, key, runtime::read_bool);
        if (!value) {
            return failed(value);
        }
        if (command == "set_visible") {
            // set_icon_as_template reads and checks its value but stores nothing.
            tray.native->set_visible(*value);
        } else if (command == "set_show_menu_on_left_click") {
            tray.menu_on_left_click = *value;
        }
        // Template icons (drawn in the menu bar's colours) exist only on macOS.
        return json_result(nullptr);
    }
    // set_temp_dir_path: this platform's icon takes its image from memory, not from a file.
    auto const path = runtime::read_optional_argument(call, "path", runtime::read_string);
    return path ? json_result(nullptr) : failed(path);
}

// A null pointer means the option was absent and nothing changes. A JSON null clears the image to
// EMPTY_IMAGE, and any other value is decoded into an image.
Result<void> TrayPlugin::set_icon(json const* value, TrayResource& tray, IconArgument& icon) {
    if (!value) {
        return {};
    }
    std::optional<platform::RgbaImage> image;
    if (!value->is_null()) {
        auto read = icon_image(*value, icon, *m_resources);
        if (!read) {
            return failed(read);
        }
        image = std::move(*read);
    }
    // The image is decoded before the order check, so a bad image fails even when a newer change
    // has already been shown. An outdated change is then skipped with success.
    if (!takes_turn(tray.icon_order, icon.order)) {
        return {};
    }
    return tray.native->set_image(image ? *image : EMPTY_IMAGE);
}

// The native icon gets a raw pointer to the menu, and tray.menu keeps that menu alive while the
// icon uses it. When clearing, the native menu is dropped before the reference, so the icon never
// points at a released menu.
Result<void> TrayPlugin::set_menu(json const* menu, TrayResource& tray) {
    if (!menu || menu->is_null()) {
        tray.native->set_menu(nullptr);
        tray.menu = nullptr;
        return {};
    }
    // The menu is given as its resource number.
    auto const id = runtime::read_u32(*menu);
    auto const found = id ? m_resources->get<MenuResource>(*id)
                          : Result<std::shared_ptr<MenuResource>>(failed(id));
    if (!found) {
        return failed(found);
    }
    tray.native->set_menu((*found)->native.get());
    tray.menu = *found;
    return {};
}

// For example, rid 7 gives "7", but if a page already named an icon "7", it becomes "7-1", then
// "7-2", and so on.
std::string TrayPlugin::free_id(runtime::ResourceId rid) {
    std::string const number = std::to_string(rid);
    std::string id = number;
    for (std::size_t suffix = 1; by_id(id); ++suffix) {
        id = number + "-" + std::to_string(suffix);
    }
    return id;
}

// Expired entries are erased as they are met, which is why this lookup changes m_by_id.
std::shared_ptr<TrayResource> TrayPlugin::by_id(std::string const& id) {
    auto const found = m_by_id.find(id);
    if (found == m_by_id.end()) {
        return nullptr;
    }
    auto tray = found->second.lock();
    if (!tray) {
        m_by_id.erase(found);
    }
    return tray;
}

} // namespace velmora::plugins
