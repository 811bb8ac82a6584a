/*
 * Fills a Backend with the platform layer's own functions, so the runtime reaches the real desktop
 * through the same table a test fills with fakes.
 */
#include "runtime/backend.h"

#include "platform/system.h"

namespace velmora::runtime {

// Designated initialisers must follow Backend's field order, so a field added or moved there must
// take the same place here.
Backend system_backend() {
    return Backend{
        .create_event_loop = platform::create_event_loop,
        .primary_monitor = platform::primary_monitor,
        .frame_extents = platform::frame_extents,
        .create_window = platform::create_window,
        .create_web_view = platform::create_web_view,
        .create_tray_icon = platform::create_tray_icon,
        .create_menu = platform::create_menu,
        .menu_icon_size = platform::menu_icon_size,
        .local_data_folder = platform::local_data_folder,
        .user_folder = platform::user_folder,
        .monitors = platform::monitors,
        .cursor_position = platform::cursor_position,
    };
}

} // namespace velmora::runtime
