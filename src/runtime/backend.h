/*
 * Declares the table of platform functions the runtime calls instead of reaching the platform
 * directly. Each field is a std::function, so a caller can replace any single service, and
 * system_backend supplies the real set. Operations that can fail return Result, while
 * frame_extents, menu_icon_size and monitors return plain values.
 */
#pragma once

#include "platform/error.h"
#include "platform/event_loop.h"
#include "platform/menu.h"
#include "platform/screen.h"
#include "platform/tray.h"
#include "platform/user_folders.h"
#include "platform/web_view.h"
#include "platform/window.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace velmora::runtime {

// The platform services the runtime creates its objects with. Tests put fakes in here.
struct Backend {
    // The loop is handed out as a unique_ptr; Builder::build calls this before anything else and
    // returns its error when it fails.
    std::function<Result<std::unique_ptr<platform::EventLoop>>()> create_event_loop;
    std::function<Result<platform::MonitorGeometry>()> primary_monitor;
    std::function<platform::FrameExtents(platform::Decorations)> frame_extents;
    std::function<Result<std::unique_ptr<platform::Window>>(platform::WindowOptions const&,
                                                            platform::WindowListener&)>
        create_window;
    // The web view is made inside a window that already exists and is passed by reference.
    std::function<Result<std::unique_ptr<platform::WebView>>(platform::Window&,
                                                             platform::WebViewOptions)>
        create_web_view;
    std::function<Result<std::unique_ptr<platform::TrayIcon>>(platform::TrayReport)>
        create_tray_icon;
    std::function<Result<std::unique_ptr<platform::Menu>>(platform::MenuActivated)> create_menu;
    std::function<std::uint32_t()> menu_icon_size;
    std::function<Result<std::filesystem::path>()> local_data_folder;
    std::function<Result<std::filesystem::path>(platform::UserFolder)> user_folder;
    std::function<std::vector<platform::Monitor>()> monitors;
    std::function<Result<platform::PhysicalPoint>()> cursor_position;
};

// The desktop this program was built for.
Backend system_backend();

} // namespace velmora::runtime
