/*
 * Builds a GTK 3 pop-up menu from menu entries and reports activations by item id. set_entries
 * destroys the menu's item widgets and their Entry records, then fill and make_item build one item
 * per entry, recursing into submenus. connect ties each non-submenu item's "activate" signal to an
 * Entry that holds the id and points back at the menu. on_activate hands that id to the stored
 * handler. pop_up places the menu on a shown top-level window, at a given point or at the pointer,
 * together with an event the grab can use.
 */
#include "platform/gtk/menu_gtk.h"

#include "platform/gtk/window_gtk.h"
#include "platform/pixel_clamp.h"

#include <array>
#include <string_view>
#include <utility>

namespace velmora::platform {
namespace {

// Maps an accelerator key name to its GDK keyval; names match case-sensitively.
struct NamedKey {
    std::string_view name;
    guint keyval;
};

constexpr std::array<NamedKey, 15> NAMED_KEYS{{
    {"Enter", GDK_KEY_Return},
    {"Tab", GDK_KEY_Tab},
    {"Space", GDK_KEY_space},
    {"Backspace", GDK_KEY_BackSpace},
    {"Delete", GDK_KEY_Delete},
    {"Escape", GDK_KEY_Escape},
    {"Up", GDK_KEY_Up},
    {"Down", GDK_KEY_Down},
    {"Left", GDK_KEY_Left},
    {"Right", GDK_KEY_Right},
    {"Home", GDK_KEY_Home},
    {"End", GDK_KEY_End},
    {"PageUp", GDK_KEY_Page_Up},
    {"PageDown", GDK_KEY_Page_Down},
    {"Insert", GDK_KEY_Insert},
}};

// Tries a table name first, then "F" followed by a number, so "F5" gives GDK_KEY_F1 + 4. Anything
// else takes the keyval of its first UTF-8 character, so a lone "F" is the letter F.
guint keyval_of(std::string const& key) {
    for (auto const& named : NAMED_KEYS) {
        if (named.name == key) {
            return named.keyval;
        }
    }
    if (key.size() > 1 && key[0] == 'F') {
        return GDK_KEY_F1 + static_cast<guint>(std::stoi(key.substr(1)) - 1);
    }
    return gdk_unicode_to_keyval(g_utf8_get_char(key.c_str()));
}

// Alt becomes GDK_MOD1_MASK, and bits outside the four modifiers are dropped.
GdkModifierType modifiers_of(std::uint8_t bits) {
    int mask = 0;
    auto has = [bits](Modifier m) {
        return (bits & static_cast<std::uint8_t>(m)) != 0;
    };
    mask |= has(Modifier::Control) ? GDK_CONTROL_MASK : 0;
    mask |= has(Modifier::Shift) ? GDK_SHIFT_MASK : 0;
    mask |= has(Modifier::Alt) ? GDK_MOD1_MASK : 0;
    mask |= has(Modifier::Super) ? GDK_SUPER_MASK : 0;
    return static_cast<GdkModifierType>(mask);
}

// A label that shows the accelerator beside the text, as menu items do.
GtkWidget* make_label(MenuEntry const& entry, GtkWidget* item) {
    GtkWidget* label = gtk_accel_label_new(entry.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    // gtk_accel_label_set_accel only draws the key combination; nothing in this file binds the
    // keys to the item.
    if (entry.accelerator) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval_of(entry.accelerator->key),
                                  modifiers_of(entry.accelerator->modifiers));
    }
    return label;
}

// The pixels are read as 8-bit RGBA with alpha, each row width × 4 bytes apart. g_bytes_new copies
// them, so `image` may go away afterwards.
GtkWidget* make_icon(RgbaImage const& image) {
    GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4));
    // The pixbuf and then the image widget each hold their own reference, so both local references
    // are dropped here.
    g_bytes_unref(bytes);
    GtkWidget* icon = gtk_image_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    return icon;
}

// The event a pop-up needs to grab the pointer: the current one, or a press made up here when
// the pop-up comes from a page's call rather than from a click.
GdkEvent* trigger_event(GdkWindow* window) {
    if (GdkEvent* current = gtk_get_current_event()) {
        return current;
    }
    // With no current event, a right-button press on this window at the current time is made up.
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // The reference is taken because gdk_event_free releases the event's window.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.button = 3;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    return event;
}

} // namespace

GtkPopupMenu::GtkPopupMenu(MenuActivated on_activated)
    : m_on_activated(std::move(on_activated)), m_menu(gtk_menu_new()) {
    // Sinks the floating reference so the menu stays alive until the destructor, which balances it
    // with the unref.
    g_object_ref_sink(m_menu);
}

GtkPopupMenu::~GtkPopupMenu() {
    // Destroying first tears down the menu's children and any attachment before the last reference
    // goes.
    gtk_widget_destroy(m_menu);
    g_object_unref(m_menu);
}

// Adds a plain item with no accelerator or icon; the next set_entries removes it like any other.
Result<void> GtkPopupMenu::append(MenuItemOptions const& item) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    connect(widget, item.id);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), widget);
    gtk_widget_show(widget);
    return {};
}

Result<void> GtkPopupMenu::set_entries(std::vector<MenuEntry> const& entries) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_menu));
    for (GList* child = children; child; child = child->next) {
        gtk_widget_destroy(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    // Records are freed only after their widgets are destroyed, so no live handler keeps a pointer
    // to a freed Entry.
    m_entries.clear();
    fill(m_menu, entries);
    return {};
}

void GtkPopupMenu::fill(GtkWidget* shell, std::vector<MenuEntry> const& entries) {
    for (auto const& entry : entries) {
        GtkWidget* item = make_item(entry);
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
        // show_all also shows the box, icon and label inside the item.
        gtk_widget_show_all(item);
    }
}

GtkWidget* GtkPopupMenu::make_item(MenuEntry const& entry) {
    if (entry.kind == MenuEntryKind::Separator) {
        return gtk_separator_menu_item_new();
    }
    GtkWidget* item =
        entry.kind == MenuEntryKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    GtkWidget* label = make_label(entry, item);
    if (entry.icon) {
        // The icon comes first and the label is packed at the end with expand, so the label fills
        // the width left after the 6-pixel gap.
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_container_add(GTK_CONTAINER(box), make_icon(*entry.icon));
        gtk_box_pack_end(GTK_BOX(box), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(item), box);
    } else {
        gtk_container_add(GTK_CONTAINER(item), label);
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    if (entry.kind == MenuEntryKind::Check) {
        // Set before the handler is connected: setting the mark activates the item.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
    }
    // A submenu item gets no Entry and no handler, so its id is never reported; its children are
    // built recursively into a new GtkMenu that the item holds.
    if (entry.kind == MenuEntryKind::Submenu) {
        GtkWidget* submenu = gtk_menu_new();
        fill(submenu, entry.children);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    } else {
        connect(item, entry.id);
    }
    return item;
}

void GtkPopupMenu::connect(GtkWidget* item, std::string id) {
    // Each Entry sits on the heap behind a unique_ptr, so the address given to GTK stays fixed
    // while the vector grows.
    m_entries.push_back(std::make_unique<Entry>(Entry{this, std::move(id)}));
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), m_entries.back().get());
}

Result<void> GtkPopupMenu::pop_up(Window& window, std::optional<Point> position) {
    auto* top_level = dynamic_cast<GtkTopLevel*>(&window);
    GtkWidget* widget = top_level ? top_level->widget() : nullptr;
    GdkWindow* surface = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!surface || !gtk_widget_get_visible(widget)) {
        return make_error("the window is not shown");
    }
    // A 1×1 rectangle with north-west gravity on both sides puts the menu's top-left corner at the
    // point.
    GdkRectangle at{0, 0, 1, 1};
    if (position) {
        // GDK places in its own units, which are physical pixels divided by its scale.
        double const scale = gdk_window_get_scale_factor(surface);
        // For example, x = 300 on a window of scale 2 is placed at 150.
        at.x = clamped_pixel(position->x / scale);
        at.y = clamped_pixel(position->y / scale);
    } else {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
        // The pointer position comes in the window's GDK units already, so it is not divided by
        // the scale.
        gdk_window_get_device_position(surface, gdk_seat_get_pointer(seat), &at.x, &at.y, nullptr);
    }
    GdkEvent* trigger = trigger_event(surface);
    gtk_menu_popup_at_rect(GTK_MENU(m_menu), surface, &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    // Both the copy from gtk_get_current_event and the made-up event are owned here.
    gdk_event_free(trigger);
    return {};
}

void GtkPopupMenu::on_activate(GtkMenuItem*, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    // Copied: the handler may replace the entries, and this one with them.
    std::string const id = entry->id;
    if (auto const& handler = entry->menu->m_on_activated) {
        handler(id);
    }
}

Result<std::unique_ptr<Menu>> create_menu(MenuActivated on_activated) {
    return std::make_unique<GtkPopupMenu>(std::move(on_activated));
}

std::uint32_t menu_icon_size() {
    // GTK_ICON_SIZE_MENU, which GTK 3 fixes at 16 pixels.
    return 16;
}

} // namespace velmora::platform
