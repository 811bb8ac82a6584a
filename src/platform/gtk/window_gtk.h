#pragma once

#include "platform/window.h"

#include <gtk/gtk.h>

namespace velmora::platform {

// A GtkWindow top level. The web view back end puts its widget inside.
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
    static void on_destroy(GtkWidget*, gpointer self);

    WindowListener& m_listener;
    GtkWidget* m_widget;
    GdkWindowState m_state = GdkWindowState{};
};

} // namespace velmora::platform
