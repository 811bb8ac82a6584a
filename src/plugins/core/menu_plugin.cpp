/*
 * Serves the menu plugin's commands over trees of MenuNode items under MenuResource menus kept in
 * the shared resource table. handle answers most commands on the loop. "new" and "set_icon" first
 * prepare an icon, stamped with an order number, before run. run dispatches to creation, item-list
 * edits, lookups, pop-ups and per-item changes. Every edit that alters what is shown ends in
 * show_changes, which drops dead weak entries and pushes each live menu's entries to its native
 * menu. Insertions are checked for loops, nesting depth and entry count, and are undone when a
 * check fails.
 */
#include "plugins/core/menu_plugin.h"

#include "plugins/core/accelerator.h"
#include "plugins/core/menu_extent.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"

#include <array>
#include <charconv>
#include <cmath>

namespace velmora::plugins {
namespace {

using nlohmann::json;
using runtime::ResourceId;

// handle declines any command that is missing from this list.
constexpr std::array<std::string_view, 22> COMMANDS{"append",
                                                    "create_default",
                                                    "get",
                                                    "insert",
                                                    "is_checked",
                                                    "is_enabled",
                                                    "items",
                                                    "new",
                                                    "popup",
                                                    "prepend",
                                                    "remove",
                                                    "remove_at",
                                                    "set_accelerator",
                                                    "set_as_app_menu",
                                                    "set_as_help_menu_for_nsapp",
                                                    "set_as_window_menu",
                                                    "set_as_windows_menu_for_nsapp",
                                                    "set_checked",
                                                    "set_enabled",
                                                    "set_icon",
                                                    "set_text",
                                                    "text"};

struct KindName {
    MenuNodeKind kind;
    std::string_view name;
};
// Maps the kind names pages send to node kinds. "Predefined" maps to Separator, and create_item
// accepts only the separator item of that kind. "Menu" is not listed here because create handles
// it separately.
constexpr std::array<KindName, 5> KIND_NAMES{{
    {MenuNodeKind::Item, "MenuItem"},
    {MenuNodeKind::Check, "Check"},
    {MenuNodeKind::Icon, "Icon"},
    {MenuNodeKind::Separator, "Predefined"},
    {MenuNodeKind::Submenu, "Submenu"},
}};

// A kind missing from the table is described as "MenuItem".
std::string_view name_of(MenuNodeKind kind) {
    for (auto const& known : KIND_NAMES) {
        if (known.kind == kind) {
            return known.name;
        }
    }
    return "MenuItem";
}

// The description answered by items, get and remove_at.
json describe(MenuNode const& node) {
    return {{"rid", node.rid}, {"id", node.id}, {"kind", name_of(node.kind)}};
}

// Forwards the error of a failed Result as the failure of a Result of another type. Call it only
// on a result that holds an error.
template <typename T> std::unexpected<Error> failed(Result<T> const& result) {
    return std::unexpected(result.error());
}

// Rejects non-numbers, NaN and infinities, so pop-up positions are always finite.
Result<double> read_coordinate(json const& value) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        return make_error(runtime::invalid_type_message(value, "a number"));
    }
    return value.get<double>();
}

// Reads an object with x and y coordinates. The first field that fails is returned.
Result<platform::Point> read_point(json const& value) {
    auto const object = runtime::read_object(value);
    if (!object) {
        return failed(object);
    }
    runtime::FieldReader const fields(**object);
    auto const x = fields.required("x", read_coordinate);
    if (!x) {
        return failed(x);
    }
    auto const y = fields.required("y", read_coordinate);
    if (!y) {
        return failed(y);
    }
    return platform::Point{*x, *y};
}

// {"Logical": {"x", "y"}} in the window's logical units or {"Physical": {"x", "y"}}, as physical
// pixels of a window with this scale factor.
Result<platform::Point> read_pop_up_point(json const& value, double scale) {
    // Only an object with exactly one key qualifies; that key names the unit.
    if (value.is_object() && value.size() == 1) {
        // The object's own entry: a binding to the proxy that items() makes would outlive it.
        auto const entry = value.begin();
        std::string const& unit = entry.key();
        if (unit == "Logical" || unit == "Physical") {
            auto const read = read_point(entry.value());
            if (!read) {
                return read;
            }
            // A Logical position is scaled by the window's factor: x 10 at scale 1.5 becomes 15. A
            // Physical position is kept as it is.
            double const factor = unit == "Logical" ? scale : 1;
            return platform::Point{read->x * factor, read->y * factor};
        }
    }
    return make_error(runtime::invalid_type_message(value, "a `Logical` or `Physical` position"));
}

// Built once, from MAX_MENU_ENTRIES, and shared by create_menu and keep_bounded.
std::string const TOO_MANY_ENTRIES = "a menu shows at most " + std::to_string(MAX_MENU_ENTRIES) +
                                     " entries, its submenus' entries included";

// The icon a call gives: only icon items and submenus have one.
json const* icon_value(runtime::Invocation const& call) {
    // set_icon takes "icon" directly. For "new", only the Icon and Submenu kinds yield a value;
    // every other kind gives nullptr, so no icon is prepared.
    if (call.command == "set_icon") {
        return runtime::find_argument(call, "icon");
    }
    auto const* kind = runtime::find_argument(call, "kind");
    bool const has_icon = kind && (*kind == "Icon" || *kind == "Submenu");
    return has_icon ? icon_option(call) : nullptr;
}

// An empty options object, used by create_default and by "new" when no options are given.
json::object_t const EMPTY_OPTIONS;

} // namespace

Result<void> MenuPlugin::initialize(runtime::AppContext& context) {
    // handle and most of the commands reach the desktop and the channels through this pointer, so
    // it has to be set first.
    m_context = &context;
    return {};
}

bool MenuPlugin::handle(runtime::Invocation& call) {
    if (!is_one_of(call.command, COMMANDS)) {
        return false;
    }
    if (call.command != "new" && call.command != "set_icon") {
        // These commands carry no icon, so run gets an empty IconArgument.
        answer_on_loop(*m_context, call, [this](runtime::Invocation const& call) {
            IconArgument none;
            return run(call, none);
        });
        return true;
    }
    // The icon is prepared first, using the menu icon size read here and an order number from
    // ++m_icon_changes. run then gets the result. change_item passes that number to takes_turn,
    // with the node's icon_order, before it stores an icon.
    answer_on_loop_after(
        *m_context, call,
        [fit = m_context->desktop().menu_icon_size(), order = ++m_icon_changes](
            runtime::Invocation const& call) { return prepare_icon(icon_value(call), fit, order); },
        [this](runtime::Invocation const& call, IconArgument icon) { return run(call, icon); });
    return true;
}

// Commands not routed before the last line (the text, enabled and checked getters and setters,
// set_accelerator, set_icon and the two nsapp commands) all go to change_item.
CommandResult MenuPlugin::run(runtime::Invocation const& call, IconArgument& icon) {
    std::string_view const command = call.command;
    if (command == "new") {
        return create(call, icon);
    }
    if (command == "create_default") {
        // create_default builds a menu with no id, no items and no handler, owned by the caller's
        // webview.
        return create_menu(EMPTY_OPTIONS, nullptr, call.webview_label);
    }
    if (command == "append" || command == "prepend" || command == "insert") {
        return change_items(call);
    }
    if (command == "remove" || command == "remove_at") {
        return remove(call);
    }
    if (command == "items" || command == "get") {
        return list(call);
    }
    if (command == "popup") {
        return pop_up(call);
    }
    if (command == "set_as_app_menu" || command == "set_as_window_menu") {
        // Menu bars are answered with an error rather than ignored silently.
        return make_error("menu bars are not supported on this platform");
    }
    return change_item(call, icon);
}

// Reads the kind first. Options that are missing or null become the empty object. A handler is
// resolved into a channel for the caller's webview. "Menu" builds a menu; any other kind builds an
// item.
CommandResult MenuPlugin::create(runtime::Invocation const& call, IconArgument& icon) {
    auto const kind = runtime::read_argument(call, "kind", runtime::read_string);
    if (!kind) {
        return failed(kind);
    }
    json::object_t const* options = &EMPTY_OPTIONS;
    if (auto const* given = runtime::find_argument(call, "options"); given && !given->is_null()) {
        auto const object = runtime::read_object(*given);
        if (!object) {
            return make_error(
                runtime::invalid_args_message("options", call.command, object.error().message));
        }
        // options now points at the object that read_object gave for the argument, in place of the
        // empty default.
        options = *object;
    }
    std::shared_ptr<runtime::Channel> handler;
    if (auto const* given = runtime::find_argument(call, "handler"); given && !given->is_null()) {
        auto channel = m_context->channel(*given, call.webview_label);
        if (!channel) {
            return failed(channel);
        }
        handler = std::move(*channel);
    }
    auto created = *kind == "Menu"
                       ? create_menu(*options, std::move(handler), call.webview_label)
                       : create_item(*kind, *options, std::move(handler), call.webview_label, icon);
    // Any creation error is reported as an invalid "options" argument of this command.
    if (!created) {
        return make_error(
            runtime::invalid_args_message("options", call.command, created.error().message));
    }
    return created;
}

// The order matters. The item ids are resolved before anything is made, then the native menu, then
// insert with its loop and depth checks, then the entry count. The menu enters the resource table
// and m_menus only after all of those pass, so a menu that fails them is never shown or
// registered.
CommandResult MenuPlugin::create_menu(json::object_t const& options,
                                      std::shared_ptr<runtime::Channel> handler,
                                      std::string const& owner) {
    runtime::FieldReader const fields(options);
    auto const id = fields.optional("id", runtime::read_string);
    if (!id) {
        return failed(id);
    }
    auto const item_ids = fields.optional("items", runtime::list_reader(runtime::read_u32));
    if (!item_ids) {
        return failed(item_ids);
    }
    auto const items = nodes(item_ids->value_or(std::vector<ResourceId>{}));
    if (!items) {
        return failed(items);
    }
    auto menu = std::make_shared<MenuResource>();
    auto native = m_context->desktop().create_menu(
        [this, weak = std::weak_ptr(menu)](std::string const& entry) { on_chosen(weak, entry); });
    if (!native) {
        return failed(native);
    }
    menu->native = std::move(*native);
    menu->handler = std::move(handler);
    if (auto added = insert({menu, &menu->items}, 0, *items); !added) {
        return failed(added);
    }
    // The count runs before registration, so a menu with too many entries is dropped without ever
    // reaching the native menu.
    if (MenuExtent().entries(menu->items) > MAX_MENU_ENTRIES) {
        return make_error(TOO_MANY_ENTRIES);
    }
    menu->rid = m_resources->add(menu, owner);
    // Without an "id" option, the id is the decimal resource id: rid 7 gives "7".
    menu->id = id->value_or(std::to_string(menu->rid));
    m_menus.push_back(menu);
    if (auto shown = menu->native->set_entries(menu_entries(menu->items)); !shown) {
        return failed(shown);
    }
    return json_result({{"rid", menu->rid}, {"id", menu->id}});
}

// The kind name has to match the table exactly. Options are read and checked before the node is
// registered, so a node that fails is never added to the table.
CommandResult MenuPlugin::create_item(std::string const& kind, json::object_t const& options,
                                      std::shared_ptr<runtime::Channel> handler,
                                      std::string const& owner, IconArgument& icon) {
    auto node = std::make_shared<MenuNode>();
    auto const named = std::ranges::find(KIND_NAMES, kind, &KindName::name);
    if (named == KIND_NAMES.end()) {
        return make_error("unknown menu item kind `" + kind + "`");
    }
    node->kind = named->kind;
    node->handler = std::move(handler);
    runtime::FieldReader const fields(options);
    auto const id = fields.optional("id", runtime::read_string);
    auto text = fields.or_default("text", runtime::read_string, std::string());
    auto const enabled = fields.or_default("enabled", runtime::read_bool, true);
    auto const checked = fields.or_default("checked", runtime::read_bool, false);
    auto const accelerator = fields.optional("accelerator", runtime::read_string);
    // All five fields are read before any error is reported, and the first error in this order is
    // the one returned.
    for (Error const* error : std::initializer_list<Error const*>{
             id ? nullptr : &id.error(), text ? nullptr : &text.error(),
             enabled ? nullptr : &enabled.error(), checked ? nullptr : &checked.error(),
             accelerator ? nullptr : &accelerator.error()}) {
        if (error) {
            return std::unexpected(*error);
        }
    }
    node->text = std::move(*text);
    node->enabled = *enabled;
    // checked is kept only for Check items; for every other kind the option is ignored and stays
    // false.
    node->checked = node->kind == MenuNodeKind::Check && *checked;
    // The accelerator option was read successfully; this tests whether it was actually given.
    if (*accelerator) {
        auto parsed = parse_accelerator(**accelerator);
        if (!parsed) {
            return failed(parsed);
        }
        node->accelerator = std::move(*parsed);
    }
    // Only Icon and Submenu nodes take an icon. icon_image resolves it from the prepared icon
    // argument or from the resource table.
    if (node->kind == MenuNodeKind::Icon || node->kind == MenuNodeKind::Submenu) {
        if (auto const* value = fields.find("icon"); value && !value->is_null()) {
            auto image = icon_image(*value, icon, *m_resources);
            if (!image) {
                return failed(image);
            }
            node->icon = std::move(*image);
        }
    }
    // A predefined item must name "Separator"; every other predefined item is refused.
    if (node->kind == MenuNodeKind::Separator) {
        auto const item = fields.required("item", runtime::read_string);
        if (!item) {
            return failed(item);
        }
        if (*item != "Separator") {
            return make_error("predefined menu item `" + *item +
                              "` is not supported on this platform");
        }
    }
    // A submenu's own items go through insert with the node as their owner. The node is then
    // tracked weakly in m_submenus, so later depth checks also measure it.
    if (node->kind == MenuNodeKind::Submenu) {
        auto const item_ids = fields.optional("items", runtime::list_reader(runtime::read_u32));
        if (!item_ids) {
            return failed(item_ids);
        }
        auto const items = nodes(item_ids->value_or(std::vector<ResourceId>{}));
        if (!items) {
            return failed(items);
        }
        if (auto added = insert({node, &node->children}, 0, *items); !added) {
            return failed(added);
        }
        m_submenus.push_back(node);
    }
    // Plain items are registered but not shown; they only appear once they are added to a menu or
    // submenu.
    node->rid = m_resources->add(node, owner);
    node->id = id->value_or(std::to_string(node->rid));
    return json_result({{"rid", node->rid}, {"id", node->id}});
}

// Adds items to a menu or submenu at position 0 for prepend, at the end for append, or at a given
// position for insert. With 3 items, position 3 appends and position 4 is refused.
CommandResult MenuPlugin::change_items(runtime::Invocation const& call) {
    auto const id = runtime::read_argument(call, "rid", runtime::read_u32);
    if (!id) {
        return failed(id);
    }
    auto const into = container(*id);
    if (!into) {
        return failed(into);
    }
    auto const item_ids =
        runtime::read_argument(call, "items", runtime::list_reader(runtime::read_u32));
    if (!item_ids) {
        return failed(item_ids);
    }
    auto const items = nodes(*item_ids);
    if (!items) {
        return failed(items);
    }
    std::size_t position = call.command == "prepend" ? 0 : into->items->size();
    if (call.command == "insert") {
        auto const at = runtime::read_argument(call, "position", runtime::read_u32);
        if (!at) {
            return failed(at);
        }
        if (*at > into->items->size()) {
            return make_error("position " + std::to_string(*at) + " is past the end of the menu (" +
                              std::to_string(into->items->size()) + " items)");
        }
        position = *at;
    }
    // insert refuses loops and excess depth. keep_bounded then counts the entries of every menu
    // and takes the new range back out if any menu exceeds the limit.
    if (auto added = insert(*into, position, *items); !added) {
        return failed(added);
    }
    if (auto bounded = keep_bounded(*into, position, items->size()); !bounded) {
        return make_error(
            runtime::invalid_args_message("items", call.command, bounded.error().message));
    }
    // Every menu is redrawn, because the changed list may appear inside several of them.
    auto const shown = show_changes();
    return shown ? json_result(nullptr) : failed(shown);
}

// "remove" looks for the given resource id among this list's direct items only, and it is an error
// when the id is absent. remove_at with a position past the end answers null and changes nothing.
CommandResult MenuPlugin::remove(runtime::Invocation const& call) {
    auto const id = runtime::read_argument(call, "rid", runtime::read_u32);
    if (!id) {
        return failed(id);
    }
    auto const from = container(*id);
    if (!from) {
        return failed(from);
    }
    Items& items = *from->items;
    json removed = nullptr;
    if (call.command == "remove") {
        auto const item_id = runtime::read_argument(call, "item", runtime::read_u32);
        if (!item_id) {
            return failed(item_id);
        }
        auto const found = std::ranges::find(items, *item_id, &MenuNode::rid);
        if (found == items.end()) {
            return make_error("resource id " + std::to_string(*item_id) +
                              " is not an item of this menu");
        }
        // Erasing drops only this list's reference; the node stays in the resource table.
        items.erase(found);
    } else {
        auto const at = runtime::read_argument(call, "position", runtime::read_u32);
        if (!at) {
            return failed(at);
        }
        if (*at >= items.size()) {
            return json_result(nullptr);
        }
        // The item is described before it is erased, while its entry is still in the list.
        removed = describe(*items[*at]);
        items.erase(items.begin() + *at);
    }
    auto const shown = show_changes();
    return shown ? json_result(removed) : failed(shown);
}

// "items" describes each direct item in order. "get" answers the first direct item whose id string
// matches, or null when none does; nested items are not searched.
CommandResult MenuPlugin::list(runtime::Invocation const& call) {
    auto const id = runtime::read_argument(call, "rid", runtime::read_u32);
    if (!id) {
        return failed(id);
    }
    auto const from = container(*id);
    if (!from) {
        return failed(from);
    }
    if (call.command == "items") {
        json list = json::array();
        for (auto const& item : *from->items) {
            list.push_back(describe(*item));
        }
        return json_result(list);
    }
    auto const wanted = runtime::read_argument(call, "id", runtime::read_string);
    if (!wanted) {
        return failed(wanted);
    }
    auto const found = std::ranges::find(*from->items, *wanted, &MenuNode::id);
    return json_result(found == from->items->end() ? json(nullptr) : describe(**found));
}

// The window defaults to the caller's own window. The position is optional: when it is missing or
// null, pop_up receives an empty position.
CommandResult MenuPlugin::pop_up(runtime::Invocation const& call) {
    auto const id = runtime::read_argument(call, "rid", runtime::read_u32);
    auto const menu = id ? pop_up_menu(*id) : Result<platform::Menu*>(failed(id));
    if (!menu) {
        return failed(menu);
    }
    std::string label = call.window_label;
    if (auto const* given = runtime::find_argument(call, "window"); given && !given->is_null()) {
        // Read again through read_argument, so a non-string gets the usual argument error.
        auto const read = runtime::read_argument(call, "window", runtime::read_string);
        if (!read) {
            return failed(read);
        }
        label = *read;
    }
    auto* window = m_context->desktop().native_window(label);
    if (!window) {
        return make_error("window `" + label + "` not found");
    }
    std::optional<platform::Point> at;
    if (auto const* given = runtime::find_argument(call, "at"); given && !given->is_null()) {
        // Logical positions are scaled by the target window's factor, which need not be the
        // caller's.
        auto const read = runtime::read_argument(call, "at", [window](json const& value) {
            return read_pop_up_point(value, window->scale_factor());
        });
        if (!read) {
            return failed(read);
        }
        at = *read;
    }
    auto const shown = (*menu)->pop_up(*window, at);
    return shown ? json_result(nullptr) : failed(shown);
}

// A menu pops up its own native menu. Any other id goes through container, which refuses nodes
// that are not submenus.
Result<platform::Menu*> MenuPlugin::pop_up_menu(ResourceId id) {
    if (auto menu = m_resources->get<MenuResource>(id)) {
        return (*menu)->native.get();
    }
    auto const from = container(id);
    if (!from) {
        return failed(from);
    }
    // A submenu has no menu of its own: one shared pop-up shows whichever submenu was asked last,
    // as only one pop-up is open at a time.
    if (!m_submenu_pop_up) {
        auto made = m_context->desktop().create_menu(
            [this](std::string const& entry) { on_submenu_chosen(entry); });
        if (!made) {
            return failed(made);
        }
        m_submenu_pop_up = std::move(*made);
    }
    if (auto shown = m_submenu_pop_up->set_entries(menu_entries(*from->items)); !shown) {
        return failed(shown);
    }
    // The weak link records which submenu the shared pop-up shows now, so on_submenu_chosen
    // reports against it. The cast holds because container's menu case already returned above.
    m_popped_submenu = std::static_pointer_cast<MenuNode>(from->owner);
    return m_submenu_pop_up.get();
}

// The nsapp commands answer null before any kind check. The getters answer at once. The setters
// change the node and then redraw every menu through show_changes.
CommandResult MenuPlugin::change_item(runtime::Invocation const& call, IconArgument& icon) {
    auto const id = runtime::read_argument(call, "rid", runtime::read_u32);
    auto const found =
        id ? m_resources->get<MenuNode>(*id) : Result<std::shared_ptr<MenuNode>>(failed(id));
    if (!found) {
        return failed(found);
    }
    MenuNode& node = **found;
    std::string_view const command = call.command;
    std::string const rid_text = "resource id " + std::to_string(node.rid);
    if (command == "set_as_windows_menu_for_nsapp" || command == "set_as_help_menu_for_nsapp") {
        // Application menus of that kind exist only on macOS.
        return json_result(nullptr);
    }
    if (command == "text") {
        return json_result(node.text);
    }
    if (command == "is_enabled") {
        return json_result(node.enabled);
    }
    if ((command == "is_checked" || command == "set_checked") && node.kind != MenuNodeKind::Check) {
        return make_error(rid_text + " is not a check menu item");
    }
    if (command == "set_icon" && node.kind != MenuNodeKind::Icon &&
        node.kind != MenuNodeKind::Submenu) {
        return make_error(rid_text + " is not an icon menu item or a submenu");
    }
    if (command == "is_checked") {
        return json_result(node.checked);
    }
    if (command == "set_text") {
        auto text = runtime::read_argument(call, "text", runtime::read_string);
        if (!text) {
            return failed(text);
        }
        node.text = std::move(*text);
    } else if (command == "set_enabled" || command == "set_checked") {
        // A single name serves as both the argument read and the field written.
        auto const key = command == "set_enabled" ? "enabled" : "checked";
        auto const value = runtime::read_argument(call, key, runtime::read_bool);
        if (!value) {
            return failed(value);
        }
        (command == "set_enabled" ? node.enabled : node.checked) = *value;
    } else if (command == "set_accelerator") {
        auto const* given = runtime::find_argument(call, "accelerator");
        std::optional<platform::Accelerator> accelerator;
        // A missing or null accelerator clears the existing one.
        if (given && !given->is_null()) {
            auto const text = runtime::read_argument(call, "accelerator", runtime::read_string);
            auto parsed =
                text ? parse_accelerator(*text) : Result<platform::Accelerator>(failed(text));
            if (!parsed) {
                return failed(parsed);
            }
            accelerator = std::move(*parsed);
        }
        node.accelerator = std::move(accelerator);
    } else {
        auto const* given = runtime::find_argument(call, "icon");
        std::optional<platform::RgbaImage> image;
        if (given && !given->is_null()) {
            auto read = icon_image(*given, icon, *m_resources);
            if (!read) {
                return make_error(
                    runtime::invalid_args_message("icon", call.command, read.error().message));
            }
            image = std::move(*read);
        }
        // The icon is read, and its errors are reported, before the turn check. When takes_turn
        // refuses this call's order, null is answered and the node keeps its icon.
        if (!takes_turn(node.icon_order, icon.order)) {
            return json_result(nullptr);
        }
        node.icon = std::move(image);
    }
    auto const shown = show_changes();
    return shown ? json_result(nullptr) : failed(shown);
}

// A menu resource is tried first. Otherwise the id has to be a submenu node. Either way the owner
// comes along, for insert's loop check and pop_up_menu's cast.
Result<MenuPlugin::Container> MenuPlugin::container(ResourceId id) const {
    if (auto menu = m_resources->get<MenuResource>(id)) {
        return Container{*menu, &(*menu)->items};
    }
    auto node = m_resources->get<MenuNode>(id);
    if (!node) {
        return failed(node);
    }
    if ((*node)->kind != MenuNodeKind::Submenu) {
        return make_error("resource id " + std::to_string(id) + " is not a menu or submenu");
    }
    return Container{*node, &(*node)->children};
}

// Every id must name a MenuNode, and the first id that fails fails the whole list. Repeated ids
// are kept, so the same node can appear twice.
Result<MenuPlugin::Items> MenuPlugin::nodes(std::vector<ResourceId> const& ids) const {
    Items items;
    for (auto const id : ids) {
        auto node = m_resources->get<MenuNode>(id);
        if (!node) {
            return failed(node);
        }
        items.push_back(std::move(*node));
    }
    return items;
}

// Before anything changes, it refuses an item that is the owner itself or holds the owner below
// it. The seen set is shared across all the added items. After the insertion it measures this
// list, every live menu and every live submenu, since the owner may sit inside any of them. When a
// measure is too deep, exactly the inserted range is removed again.
Result<void> MenuPlugin::insert(Container const& into, std::size_t position, Items const& added) {
    std::unordered_set<MenuNode const*> seen;
    for (auto const& item : added) {
        // For example, adding submenu A into submenu B, while B already sits below A, would form a
        // loop, so it is refused here.
        if (item.get() == into.owner.get() || holds(item->children, into.owner.get(), seen)) {
            return make_error("a submenu cannot hold itself");
        }
    }
    Items& items = *into.items;
    auto const first = items.insert(items.begin() + static_cast<std::ptrdiff_t>(position),
                                    added.begin(), added.end());
    MenuExtent extent;
    // One MenuExtent serves all of these measures. Its cache is filled after the insertion, so the
    // reaches it remembers include the new items.
    bool too_deep = extent.depth(items) > MAX_MENU_DEPTH;
    for (auto const& menu : m_menus) {
        auto const live = menu.lock();
        too_deep = too_deep || (live && extent.depth(live->items) > MAX_MENU_DEPTH);
    }
    for (auto const& submenu : m_submenus) {
        auto const live = submenu.lock();
        too_deep = too_deep || (live && extent.depth(live->children) > MAX_MENU_DEPTH);
    }
    if (too_deep) {
        items.erase(first, first + static_cast<std::ptrdiff_t>(added.size()));
        return make_error("submenus nest at most " + std::to_string(MAX_MENU_DEPTH) + " deep");
    }
    return {};
}

// Only top-level menus are counted, and each one on its own. When any of them is over the limit,
// [position, position + count) is erased from the target list.
Result<void> MenuPlugin::keep_bounded(Container const& into, std::size_t position,
                                      std::size_t count) {
    MenuExtent extent;
    for (auto const& menu : m_menus) {
        auto const live = menu.lock();
        if (live && extent.entries(live->items) > MAX_MENU_ENTRIES) {
            auto const first = into.items->begin() + static_cast<std::ptrdiff_t>(position);
            into.items->erase(first, first + static_cast<std::ptrdiff_t>(count));
            return make_error(TOO_MANY_ENTRIES);
        }
    }
    return {};
}

namespace {

// The items from the menu's top level down to the entry with this resource id, or nothing.
bool path_to(std::vector<std::shared_ptr<MenuNode>> const& items, ResourceId id,
             std::vector<std::shared_ptr<MenuNode>>& path) {
    // A depth-first search. path holds the chain of ancestors and is popped on each miss, so after
    // a hit it ends with the matching node.
    for (auto const& item : items) {
        path.push_back(item);
        if (item->rid == id || path_to(item->children, id, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

} // namespace

void MenuPlugin::on_chosen(std::weak_ptr<MenuResource> const& weak, std::string const& entry_id) {
    // A menu freed after its native menu was made reports nothing.
    if (auto const menu = weak.lock()) {
        report_choice(menu->items, menu->handler, entry_id);
    }
}

void MenuPlugin::on_submenu_chosen(std::string const& entry_id) {
    // Reports against whichever submenu was popped up last, if it still exists.
    if (auto const submenu = m_popped_submenu.lock()) {
        report_choice(submenu->children, submenu->handler, entry_id);
    }
}

void MenuPlugin::report_choice(Items const& items, std::shared_ptr<runtime::Channel> const& outer,
                               std::string const& entry_id) {
    // The entry id has to be a complete decimal resource id: "12" is accepted, while "12a" and ""
    // are ignored.
    ResourceId id = 0;
    auto const [end, error] =
        std::from_chars(entry_id.data(), entry_id.data() + entry_id.size(), id);
    if (error != std::errc() || end != entry_id.data() + entry_id.size()) {
        return;
    }
    // Looked up in the menu rather than the table: a page may close an item it still shows.
    std::vector<std::shared_ptr<MenuNode>> path;
    // A choice that is no longer in the tree is ignored.
    if (!path_to(items, id, path)) {
        return;
    }
    auto const& node = path.back();
    if (node->kind == MenuNodeKind::Check) {
        // A check item flips before any handler hears of it, and every menu is redrawn. A redraw
        // failure is ignored.
        node->checked = !node->checked;
        (void)show_changes();
    }
    // The item first, then the submenus around it, innermost first, then the menu.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        // Every handler along the path receives the chosen node's id string, not its resource id.
        if ((*it)->handler) {
            (*it)->handler->send(node->id);
        }
    }
    // The outer handler is the menu's, or, for a submenu pop-up, the submenu's own; it is called
    // last.
    if (outer) {
        outer->send(node->id);
    }
}

// Expired weak entries are dropped first. Then each live menu pushes its entries to its native
// menu, and the loop stops at the first failure, so the menus after it keep their old entries.
// Submenus are pruned but not drawn here; they appear through the menus that hold them.
Result<void> MenuPlugin::show_changes() {
    std::erase_if(m_menus, [](auto const& menu) { return menu.expired(); });
    std::erase_if(m_submenus, [](auto const& submenu) { return submenu.expired(); });
    for (auto const& menu : m_menus) {
        if (auto const live = menu.lock()) {
            if (auto shown = live->native->set_entries(menu_entries(live->items)); !shown) {
                return shown;
            }
        }
    }
    return {};
}

} // namespace velmora::plugins
