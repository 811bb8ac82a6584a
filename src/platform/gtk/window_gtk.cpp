/*
 * Wraps a GTK top-level window behind the platform Window interface and converts between GTK units
 * and device pixels by the widget's integer scale factor. The constructor applies the options,
 * seeds the cached scale and theme, and connects static signal handlers that receive `this` as
 * user data. Those handlers record window-manager state, position and size, and forward only real
 * changes to the WindowListener. Once the widget is destroyed, `m_widget` is null and every method
 * that checks it becomes a no-op or returns an empty value.
 */
#include "platform/gtk/window_gtk.h"

#include "platform/gtk/monitor_gtk.h"
#include <algorithm>
#include <cmath>

#include <cstring>

namespace velmora::platform {
namespace {

// Device pixels to GTK units, kept within what a gint and the X protocol can carry.
gint to_gtk_units(std::int64_t pixels, int scale) {
    constexpr double LIMIT = 32767;
    // Rounds to the nearest unit, so 1001 pixels at scale 2 gives 500.5 and rounds to 501; 70000
    // pixels at scale 1 is clamped to 32767.
    double const units = std::round(static_cast<double>(pixels) / scale);
    return static_cast<gint>(std::clamp(units, -LIMIT, LIMIT));
}

std::uint32_t to_pixels(gint units, int scale) {
    // Negative GTK sizes count as zero before scaling, so 400 units at scale 2 give 800 pixels and
    // -3 units give 0.
    return static_cast<std::uint32_t>(std::max(units, 0)) * static_cast<std::uint32_t>(scale);
}

bool ends_with_dark(char const* name) {
    // A null name has length 0 and so is never dark.
    std::size_t const length = name ? std::strlen(name) : 0;
    // The comparison ignores case, so "Theme-DARK" and "theme-dark" both match, but "dark" alone
    // is shorter than the suffix and does not.
    return length >= 5 && g_ascii_strcasecmp(name + length - 5, "-dark") == 0;
}

} // namespace

GtkTopLevel::GtkTopLevel(WindowOptions const& options, WindowListener& listener)
    : m_listener(listener), m_widget(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      m_settings(gtk_widget_get_settings(m_widget)) {
    auto* window = GTK_WINDOW(m_widget);
    int const scale = gdk_scale();
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_decorated(window, options.decorations == Decorations::Yes);
    gtk_window_set_resizable(window, options.resizable == Resizable::Yes);
    // The requested inner size is only a default, and the window manager may still choose another.
    gtk_window_set_default_size(window, to_gtk_units(options.inner_size.width, scale),
                                to_gtk_units(options.inner_size.height, scale));
    if (options.min_inner_size) {
        GdkGeometry geometry{};
        geometry.min_width = to_gtk_units(options.min_inner_size->width, scale);
        geometry.min_height = to_gtk_units(options.min_inner_size->height, scale);
        // Only the minimum size is hinted; GDK_HINT_MIN_SIZE makes GTK read just the min fields of
        // the zeroed geometry.
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (options.outer) {
        gtk_window_move(window, to_gtk_units(options.outer->x, scale),
                        to_gtk_units(options.outer->y, scale));
    }
    // Seeding the cached scale and theme from the current desktop means the notify handlers later
    // report only genuine changes, not the first value.
    m_scale = desktop_scale(gtk_widget_get_screen(m_widget), scale);
    m_theme = desktop_theme(m_settings);
    g_signal_connect(m_widget, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_widget, "window-state-event", G_CALLBACK(on_state), this);
    g_signal_connect(m_widget, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(m_widget, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(m_widget, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_widget, "notify::scale-factor", G_CALLBACK(on_scale_notify), this);
    g_signal_connect(m_widget, "destroy", G_CALLBACK(on_destroy), this);
    // A change to the Xft DPI setting goes through the same scale check as a change to the
    // widget's scale factor.
    g_signal_connect(m_settings, "notify::gtk-xft-dpi", G_CALLBACK(on_scale_notify), this);
    g_signal_connect(m_settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_notify), this);
    g_signal_connect(m_settings, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(on_theme_notify), this);
}

GtkTopLevel::~GtkTopLevel() {
    // GtkSettings belongs to the screen and outlives this window, so its handlers must always be
    // removed or they would call into a freed object.
    g_signal_handlers_disconnect_by_data(m_settings, this);
    if (m_widget) {
        // Disconnecting before gtk_widget_destroy keeps on_destroy from running and calling
        // on_destroyed on a listener during this object's destruction.
        g_signal_handlers_disconnect_by_data(m_widget, this);
        gtk_widget_destroy(m_widget);
    }
}

void GtkTopLevel::show() {
    if (!m_widget) {
        return;
    }
    // Mapping a window asks the window manager for a normal one; a window hidden while
    // minimised must ask to start minimised instead.
    if (m_minimised) {
        gtk_window_iconify(GTK_WINDOW(m_widget));
    } else {
        gtk_window_deiconify(GTK_WINDOW(m_widget));
    }
    gtk_widget_show(m_widget);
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
    return m_minimised;
}

bool GtkTopLevel::is_foreground() const {
    return m_widget && gtk_window_is_active(GTK_WINDOW(m_widget));
}

int GtkTopLevel::gdk_scale() const {
    // Clamped to at least 1, so the divisions in to_gtk_units never divide by zero.
    return std::max(1, gtk_widget_get_scale_factor(m_widget));
}

PixelSize GtkTopLevel::inner_size() const {
    int const scale = gdk_scale();
    // Uses the widget's current allocation; report_scale falls back to this only before any
    // configure event has filled `m_size`.
    return {to_pixels(gtk_widget_get_allocated_width(m_widget), scale),
            to_pixels(gtk_widget_get_allocated_height(m_widget), scale)};
}

void GtkTopLevel::report_scale() {
    double const scale = desktop_scale(gtk_widget_get_screen(m_widget), gdk_scale());
    if (scale != m_scale) {
        m_scale = scale;
        // The listener receives the new scale together with the last configured size, in pixels.
        m_listener.on_scale_changed(scale, m_size.value_or(inner_size()));
    }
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
    // A realized window reports the on-screen origin of its client area; before realization, GTK's
    // requested position and size are used instead.
    if (surface) {
        gdk_window_get_origin(surface, &x, &y);
        width = gdk_window_get_width(surface);
        height = gdk_window_get_height(surface);
    } else {
        gtk_window_get_position(window, &x, &y);
        gtk_window_get_size(window, &width, &height);
    }
    auto const scale = gtk_widget_get_scale_factor(m_widget);
    // GTK units are multiplied back to pixels, so an origin of 100 units at scale 2 becomes 200.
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
    // Frame extents include the window manager's decorations, so this rectangle is usually larger
    // than inner_rect.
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
    // The monitor showing the window decides; a window without a GdkWindow uses the primary
    // monitor instead.
    GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(display, surface)
                                  : gdk_display_get_primary_monitor(display);
    // With no monitor at all, the default screen's desktop scale is taken with an integer scale of
    // 1.
    return monitor ? describe_monitor(monitor).scale
                   : desktop_scale(gdk_display_get_default_screen(display), 1);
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
    // Reads the default settings rather than `m_settings`, and reports no theme when GTK has no
    // default settings.
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) {
        return std::nullopt;
    }
    return desktop_theme(settings);
}

void GtkTopLevel::set_maximised(bool maximised) {
    if (!m_widget) {
        return;
    }
    if (maximised) {
        // This is only a request to the window manager; the result appears later in `m_state`
        // through on_state.
        gtk_window_maximize(GTK_WINDOW(m_widget));
    } else {
        gtk_window_unmaximize(GTK_WINDOW(m_widget));
    }
}

gboolean GtkTopLevel::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto const response = static_cast<GtkTopLevel*>(self)->m_listener.on_close_requested();
    // Returning TRUE stops GTK's default delete handler, which would destroy the window, so Keep
    // leaves it open.
    return response == CloseResponse::Keep ? TRUE : FALSE;
}

gboolean GtkTopLevel::on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
    // While the window is hidden (withdrawn) the window manager forgets its state; what it was
    // before the hide is kept for the next show.
    static_cast<GtkTopLevel*>(data)->m_state = event->new_window_state;
    bool const shown = gtk_widget_get_visible(widget) &&
                       (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN) == 0;
    // A state change that arrives while hidden or withdrawn updates `m_state` but leaves
    // `m_minimised` as it was, which show then restores.
    if (shown) {
        static_cast<GtkTopLevel*>(data)->m_minimised =
            (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    }
    // Returning FALSE lets other handlers of the event run too.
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

gboolean GtkTopLevel::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<GtkTopLevel*>(data);
    int const scale = self->gdk_scale();
    // Configure coordinates are in GTK units; at scale 2, an event at (10, 20) sized 300×200
    // reports (20, 40) and 600×400 pixels.
    PixelPosition const position{std::int64_t{event->x} * scale, std::int64_t{event->y} * scale};
    PixelSize const size{to_pixels(event->width, scale), to_pixels(event->height, scale)};
    // The caches start empty, so the first configure event always reports both a move and a
    // resize.
    if (self->m_position != position) {
        self->m_position = position;
        self->m_listener.on_moved(position);
    }
    if (self->m_size != size) {
        self->m_size = size;
        self->m_listener.on_resized(size);
    }
    return FALSE;
}

void GtkTopLevel::on_scale_notify(GObject*, GParamSpec*, gpointer self) {
    static_cast<GtkTopLevel*>(self)->report_scale();
}

void GtkTopLevel::on_theme_notify(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkTopLevel*>(data);
    Theme const theme = desktop_theme(self->m_settings);
    // Both theme-related settings lead here, and the listener hears only when the derived
    // Light/Dark value changes.
    if (theme != self->m_theme) {
        self->m_theme = theme;
        self->m_listener.on_theme_changed(theme);
    }
}

void GtkTopLevel::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkTopLevel*>(data);
    // Clearing the pointer first turns the other methods into no-ops and tells the destructor not
    // to destroy the widget again.
    self->m_widget = nullptr;
    // The settings outlive the widget, so their handlers are removed here and the listener is told
    // last.
    g_signal_handlers_disconnect_by_data(self->m_settings, self);
    self->m_listener.on_destroyed();
}

Theme desktop_theme(GtkSettings* settings) {
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    // g_object_get returns a newly allocated copy of the theme name, and it is freed after the
    // check.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    // Either the application dark preference or a theme name ending in "-dark" selects Dark.
    bool const dark = prefer_dark || ends_with_dark(name);
    g_free(name);
    return dark ? Theme::Dark : Theme::Light;
}

Result<std::unique_ptr<Window>> create_window(WindowOptions const& options,
                                              WindowListener& listener) {
    // Construction cannot report an error here, so the window is always returned as the success
    // value.
    return std::make_unique<GtkTopLevel>(options, listener);
}

} // namespace velmora::platform
