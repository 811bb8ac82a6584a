#include "platform/gtk/window_gtk.h"

#include "platform/gtk/monitor_gtk.h"

#include <cstring>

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

PixelRect GtkTopLevel::inner_rect() const {
    if (!m_widget) {
        return {};
    }
    auto* window = GTK_WINDOW(m_widget);
    gint x = 0;
    gint y = 0;
    gint width = 0;
    gint height = 0;
    GdkWindow* surface = gtk_widget_get_window(m_widget);
    if (surface) {
        gdk_window_get_origin(surface, &x, &y);
        width = gdk_window_get_width(surface);
        height = gdk_window_get_height(surface);
    } else {
        gtk_window_get_position(window, &x, &y);
        gtk_window_get_size(window, &width, &height);
    }
    auto const scale = gtk_widget_get_scale_factor(m_widget);
    return {std::int64_t{x} * scale, std::int64_t{y} * scale,
            static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
}

PixelRect GtkTopLevel::outer_rect() const {
    GdkWindow* surface = m_widget ? gtk_widget_get_window(m_widget) : nullptr;
    if (!surface) {
        // Before the window is first mapped there is no frame yet.
        return inner_rect();
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(surface, &frame);
    auto const scale = gtk_widget_get_scale_factor(m_widget);
    return {std::int64_t{frame.x} * scale, std::int64_t{frame.y} * scale,
            static_cast<std::uint32_t>(frame.width * scale),
            static_cast<std::uint32_t>(frame.height * scale)};
}

double GtkTopLevel::scale_factor() const {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return 1;
    }
    GdkWindow* surface = m_widget ? gtk_widget_get_window(m_widget) : nullptr;
    GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(display, surface)
                                  : gdk_display_get_primary_monitor(display);
    return monitor ? describe_monitor(monitor).scale : font_dpi_scale(display);
}

WindowAttributes GtkTopLevel::attributes() const {
    if (!m_widget) {
        return {};
    }
    auto* window = GTK_WINDOW(m_widget);
    // GTK never takes the window manager's minimise and maximise functions away from this window.
    return WindowAttributes{
        .decorated = gtk_window_get_decorated(window) != FALSE,
        .resizable = gtk_window_get_resizable(window) != FALSE,
        .closable = gtk_window_get_deletable(window) != FALSE,
        .minimizable = true,
        .maximizable = true,
        .enabled = gtk_widget_get_sensitive(m_widget) != FALSE,
        .always_on_top = (m_state & GDK_WINDOW_STATE_ABOVE) != 0,
        .maximised = (m_state & GDK_WINDOW_STATE_MAXIMIZED) != 0,
        .fullscreen = (m_state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
    };
}

std::string GtkTopLevel::title() const {
    char const* title = m_widget ? gtk_window_get_title(GTK_WINDOW(m_widget)) : nullptr;
    return title ? title : "";
}

std::optional<Theme> GtkTopLevel::theme() const {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) {
        return std::nullopt;
    }
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme_name, nullptr);
    // Dark variants of a theme carry the word in their name ("Adwaita-dark").
    bool dark = prefer_dark != FALSE;
    if (theme_name) {
        gchar* lower = g_ascii_strdown(theme_name, -1);
        dark = dark || std::strstr(lower, "dark") != nullptr;
        g_free(lower);
        g_free(theme_name);
    }
    return dark ? Theme::Dark : Theme::Light;
}

void GtkTopLevel::set_maximised(bool maximised) {
    if (!m_widget) {
        return;
    }
    if (maximised) {
        gtk_window_maximize(GTK_WINDOW(m_widget));
    } else {
        gtk_window_unmaximize(GTK_WINDOW(m_widget));
    }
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
