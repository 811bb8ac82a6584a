#pragma once

#include "platform/menu.h"

#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

// A GtkMenu; the tray back end pops it up.
class GtkPopupMenu final : public Menu {
public:
    explicit GtkPopupMenu(MenuActivated on_activated);
    ~GtkPopupMenu() override;
    GtkPopupMenu(GtkPopupMenu const&) = delete;
    GtkPopupMenu& operator=(GtkPopupMenu const&) = delete;

    Result<void> append(MenuItemOptions const& item) override;
    GtkMenu* widget() const { return GTK_MENU(m_menu); }

private:
    struct Entry {
        GtkPopupMenu* menu;
        std::string id;
    };
    static void on_activate(GtkMenuItem*, gpointer entry);

    MenuActivated m_on_activated;
    GtkWidget* m_menu;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace velmora::platform
