#include "platform/gtk/menu_gtk.h"

namespace velmora::platform {

GtkPopupMenu::GtkPopupMenu(MenuActivated on_activated)
    : m_on_activated(std::move(on_activated)), m_menu(gtk_menu_new()) {
    g_object_ref_sink(m_menu);
}

GtkPopupMenu::~GtkPopupMenu() {
    gtk_widget_destroy(m_menu);
    g_object_unref(m_menu);
}

Result<void> GtkPopupMenu::append(MenuItemOptions const& item) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    m_entries.push_back(std::make_unique<Entry>(Entry{this, item.id}));
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), m_entries.back().get());
    gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), widget);
    gtk_widget_show(widget);
    return {};
}

void GtkPopupMenu::on_activate(GtkMenuItem*, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    if (entry->menu->m_on_activated) {
        entry->menu->m_on_activated(entry->id);
    }
}

Result<std::unique_ptr<Menu>> create_menu(MenuActivated on_activated) {
    return std::make_unique<GtkPopupMenu>(std::move(on_activated));
}

} // namespace velmora::platform
