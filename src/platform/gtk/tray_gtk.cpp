/*
 * Puts an icon in the desktop notification area through GtkStatusIcon and reports presses,
 * releases and double clicks on it through a TrayReport callback. create_tray_icon builds a
 * GtkTrayIcon, which connects on_button to both button signals with itself as the data. on_button
 * maps the GDK button number and event type to a TrayEvent and scales the pointer and icon
 * geometry to physical pixels. The icon also takes an RGBA image, a tooltip, visibility and a
 * popup menu, which pop_up_menu shows at the pointer.
 */
#include "platform/tray.h"

#include "platform/gtk/menu_gtk.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <optional>

namespace velmora::platform {
namespace {

// Only buttons 1 to 3 are mapped; any other number yields nothing, so that press is not reported.
std::optional<MouseButton> button_of(guint number) {
    switch (number) {
    case 1:
        return MouseButton::Left;
    case 2:
        return MouseButton::Middle;
    case 3:
        return MouseButton::Right;
    default:
        return std::nullopt;
    }
}

// GDK sends a double click as two presses followed by GDK_2BUTTON_PRESS, so listeners see two
// clicks before the double click; triple presses fall to the default and are dropped.
std::optional<TrayEventKind> kind_of(GdkEventButton const& event, MouseButton button) {
    switch (event.type) {
    case GDK_BUTTON_PRESS:
        return TrayClick{button, ButtonState::Pressed};
    case GDK_BUTTON_RELEASE:
        return TrayClick{button, ButtonState::Released};
    case GDK_2BUTTON_PRESS:
        return TrayDoubleClick{button};
    default:
        return std::nullopt;
    }
}

// A GtkStatusIcon: an XEmbed icon in the notification area, reporting every press and release.
class GtkTrayIcon final : public TrayIcon {
public:
    explicit GtkTrayIcon(TrayReport on_report)
        : m_on_report(std::move(on_report)), m_icon(gtk_status_icon_new()) {
        // this is the handler data; the destructor disconnects by that same pointer.
        g_signal_connect(m_icon, "button-press-event", G_CALLBACK(on_button), this);
        g_signal_connect(m_icon, "button-release-event", G_CALLBACK(on_button), this);
        gtk_status_icon_set_visible(m_icon, TRUE);
    }

    ~GtkTrayIcon() override {
        // Disconnected before the icon is released, so no handler can reach an object being
        // destroyed.
        g_signal_handlers_disconnect_by_data(m_icon, this);
        gtk_status_icon_set_visible(m_icon, FALSE);
        g_object_unref(m_icon);
    }

    GtkTrayIcon(GtkTrayIcon const&) = delete;
    GtkTrayIcon& operator=(GtkTrayIcon const&) = delete;

    Result<void> set_image(RgbaImage const& image) override {
        // Widened before multiplying: a 16 by 16 image needs 16 times 16 times 4 = 1024 bytes.
        std::size_t const expected = std::size_t{image.width} * image.height * 4;
        if (image.width == 0 || image.height == 0 || image.pixels.size() != expected) {
            return make_error("the image's byte count does not give width times height pixels");
        }
        // The pixels are copied into the GBytes, so the pixbuf does not depend on image.pixels
        // afterwards.
        GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
            bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
            static_cast<int>(image.height), static_cast<int>(image.width * 4));
        // The pixbuf holds its own reference to the bytes, so this one can go.
        g_bytes_unref(bytes);
        gtk_status_icon_set_from_pixbuf(m_icon, pixbuf);
        // The status icon keeps its own reference to the pixbuf.
        g_object_unref(pixbuf);
        return {};
    }

    void set_tooltip(std::string const& text) override {
        gtk_status_icon_set_tooltip_text(m_icon, text.c_str());
    }

    void set_visible(bool visible) override { gtk_status_icon_set_visible(m_icon, visible); }

    // A menu that is not a GtkPopupMenu, or null, leaves m_menu null, and pop_up_menu then does
    // nothing.
    void set_menu(Menu* menu) override { m_menu = dynamic_cast<GtkPopupMenu*>(menu); }

    void pop_up_menu() override {
        if (!m_menu) {
            return;
        }
        // The event being handled, if any, ties the popup to it; outside event handling this is
        // null. The returned event is a copy and is freed below.
        GdkEvent* trigger = gtk_get_current_event();
        gtk_menu_popup_at_pointer(m_menu->widget(), trigger);
        if (trigger) {
            gdk_event_free(trigger);
        }
    }

private:
    static gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<GtkTrayIcon*>(data);
        auto const button = button_of(event->button);
        // A press of an unmapped button never reaches kind_of.
        auto const kind = button ? kind_of(*event, *button) : std::nullopt;
        GdkRectangle area;
        // Without the icon's place on the screen the action is not reported.
        if (kind && gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr)) {
            // GDK counts in its own units; the report is in physical pixels.
            int const scale = gdk_window_get_scale_factor(event->window);
            // For example, at scale 2 a pointer at x_root 100.5 is reported at 201; a negative
            // icon width or height is clamped to 0 before scaling.
            self->m_on_report(TrayEvent{
                .kind = *kind,
                .position = {event->x_root * scale, event->y_root * scale},
                .icon = {std::int64_t{area.x} * scale, std::int64_t{area.y} * scale,
                         static_cast<std::uint32_t>(std::max(area.width, 0) * scale),
                         static_cast<std::uint32_t>(std::max(area.height, 0) * scale)},
            });
        }
        // Returning TRUE stops further handling of the event, even when nothing was reported.
        return TRUE;
    }

    TrayReport m_on_report;
    GtkStatusIcon* m_icon;
    GtkPopupMenu* m_menu = nullptr;
};

} // namespace

// Creating the icon cannot fail here, so the result always holds an icon.
Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayReport on_report) {
    return std::make_unique<GtkTrayIcon>(std::move(on_report));
}

} // namespace velmora::platform
