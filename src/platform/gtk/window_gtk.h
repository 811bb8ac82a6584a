#pragma once

#include "platform/window.h"

#include <gtk/gtk.h>

#include <optional>

namespace velmora::platform {

// A GtkWindow top level. The web view back end puts its widget inside. Sizes and positions cross
// the seam in device pixels; GTK counts in its own units, which are device pixels divided by
// GDK's window scale.
class GtkTopLevel final : public Window {
public:
    GtkTopLevel(WindowOptions const& options, WindowListener& listener);
    ~GtkTopLevel() override;
    GtkTopLevel(GtkTopLevel const&) = delete;
    GtkTopLevel& operator=(GtkTopLevel const&) = delete;

    void show() override;
    void hide() override;
    void focus() override;
    bool is_visible() const override;
    bool is_minimised() const override;
    bool is_foreground() const override;
    PixelRect inner_rect() const override;
    PixelRect outer_rect() const override;
    double scale_factor() const override;
    WindowAttributes attributes() const override;
    std::string title() const override;
    std::optional<Theme> theme() const override;
    void set_maximised(bool maximised) override;

    // Null once the window is destroyed.
    GtkWidget* widget() const { return m_widget; }

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static void on_scale_notify(GObject*, GParamSpec*, gpointer self);
    static void on_theme_notify(GObject*, GParamSpec*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    int gdk_scale() const;
    PixelSize inner_size() const;
    void report_scale();

    WindowListener& m_listener;
    GtkWidget* m_widget;
    GtkSettings* m_settings;
    // Whether the window is minimised, as the window manager last said while it was shown. It
    // survives a hide, so that the window comes back as it left.
    bool m_minimised = false;
    // The window manager's last word on the window's state.
    GdkWindowState m_state = GdkWindowState{};
    // Cached to filter out the repeated configure and settings notifications.
    std::optional<PixelPosition> m_position;
    std::optional<PixelSize> m_size;
    double m_scale;
    Theme m_theme;
};

Theme desktop_theme(GtkSettings* settings);

} // namespace velmora::platform
