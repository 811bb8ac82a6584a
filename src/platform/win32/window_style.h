#pragma once

#include "platform/window.h"

#include <windows.h>

namespace velmora::platform {

// The window styles a window is made with.
DWORD window_style(Decorations decorations, Resizable resizable);

// The outer size of a window of that style around the inner size.
SIZE outer_size(PixelSize inner, DWORD style);

} // namespace velmora::platform
