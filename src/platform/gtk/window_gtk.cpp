#include "platform/gtk/window_gtk.h"

namespace velmora::platform {

GtkTopLevel::GtkTopLevel(WindowOptions const& options, WindowListener& listener)
    : m_listener(listener), m_widget(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    auto* window = GTK_WINDOW(m_widget);
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_decorated(window, options.decorations == Decorations::Yes);
    gtk_window_set_resizable(window, options.resizable == Resizable::Yes);
    gtk_window_set_default_size(window, static_cast<gint>(options.inner_size.width),
                                static_cast<gint>(options.inner_size.height));
    if (options.min_inner_size) {
        GdkGeometry geometry{};
        geometry.min_width = static_cast<gint>(options.min_inner_size->width);
        geometry.min_height = static_cast<gint>(options.min_inner_size->height);
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (options.outer) {
        gtk_window_move(window, static_cast<gint>(options.outer->x),
                        static_cast<gint>(options.outer->y));
    }
    g_signal_connect(m_widget, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_widget, "window-state-event", G_CALLBACK(on_state), this);
    g_signal_connect(m_widget, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(m_widget, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(m_widget, "destroy", G_CALLBACK(on_destroy), this);
}

GtkTopLevel::~GtkTopLevel() {
    if (m_widget) {
        g_signal_handlers_disconnect_by_data(m_widget, this);
        gtk_widget_destroy(m_widget);
    }
}

void GtkTopLevel::show() {
    if (m_widget) {
        gtk_widget_show(m_widget);
    }
}

void GtkTopLevel::hide() {
    if (m_widget) {
        gtk_widget_hide(m_widget);
    }
}

void GtkTopLevel::focus() {
    if (m_widget) {
        gtk_window_present(GTK_WINDOW(m_widget));
    }
}

bool GtkTopLevel::is_visible() const {
    return m_widget && gtk_widget_get_visible(m_widget);
}

bool GtkTopLevel::is_minimised() const {
    return (m_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool GtkTopLevel::is_foreground() const {
    return m_widget && gtk_window_is_active(GTK_WINDOW(m_widget));
}

gboolean GtkTopLevel::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto const response = static_cast<GtkTopLevel*>(self)->m_listener.on_close_requested();
    return response == CloseResponse::Keep ? TRUE : FALSE;
}

gboolean GtkTopLevel::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    static_cast<GtkTopLevel*>(self)->m_state = event->new_window_state;
    return FALSE;
}

gboolean GtkTopLevel::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkTopLevel*>(self)->m_listener.on_focus_changed(Focus::Gained);
    return FALSE;
}

gboolean GtkTopLevel::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkTopLevel*>(self)->m_listener.on_focus_changed(Focus::Lost);
    return FALSE;
}

void GtkTopLevel::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkTopLevel*>(data);
    self->m_widget = nullptr;
    self->m_listener.on_destroyed();
}

Result<MonitorGeometry> primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return make_error("no display");
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (!monitor) {
        return make_error("the display has no monitor");
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // The desktop's font DPI setting plays the part of the system DPI; 96 when unset. The
    // settings object applies it to the screen when first made.
    gtk_settings_get_default();
    double const dpi = gdk_screen_get_resolution(gdk_display_get_default_screen(display));
    return MonitorGeometry{
        .scale = dpi > 0 ? dpi / 96.0 : 1.0,
        .work_area = {area.x, area.y, static_cast<std::uint32_t>(area.width),
                      static_cast<std::uint32_t>(area.height)},
    };
}

// On X11 the window manager draws the frame outside the size the window asks for, and moving a
// window places that frame's corner; the frame is unknown until the window is mapped.
FrameExtents frame_extents(Decorations) {
    return {};
}

Result<std::unique_ptr<Window>> create_window(WindowOptions const& options,
                                              WindowListener& listener) {
    return std::make_unique<GtkTopLevel>(options, listener);
}

} // namespace velmora::platform
