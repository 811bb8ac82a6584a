/*
 * Declares the GTK pop-up menu. Every activatable item's signal carries a raw pointer to an Entry
 * held in m_entries, so each record must outlive its widget. The menu holds its own sunk reference
 * to m_menu. Copying is deleted because the records point back at this object.
 */
#pragma once

#include "platform/menu.h"

#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

// A GtkMenu; the tray back end pops it up, pages pop it up over a window.
class GtkPopupMenu final : public Menu {
public:
    explicit GtkPopupMenu(MenuActivated on_activated);
    ~GtkPopupMenu() override;
    GtkPopupMenu(GtkPopupMenu const&) = delete;
    GtkPopupMenu& operator=(GtkPopupMenu const&) = delete;

    Result<void> append(MenuItemOptions const& item) override;
    Result<void> set_entries(std::vector<MenuEntry> const& entries) override;
    Result<void> pop_up(Window& window, std::optional<Point> position) override;
    // Returns the menu without adding a reference; it stays valid only while this object lives.
    GtkMenu* widget() const { return GTK_MENU(m_menu); }

private:
    // The user data of one item's "activate" handler, letting the static callback reach the menu
    // and the id.
    struct Entry {
        GtkPopupMenu* menu;
        std::string id;
    };
    static void on_activate(GtkMenuItem*, gpointer entry);
    void connect(GtkWidget* item, std::string id);
    void fill(GtkWidget* shell, std::vector<MenuEntry> const& entries);
    GtkWidget* make_item(MenuEntry const& entry);

    MenuActivated m_on_activated;
    GtkWidget* m_menu;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace velmora::platform
