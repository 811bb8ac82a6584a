#pragma once

namespace velmora::shell {

inline constexpr char MAIN_WINDOW_LABEL[] = "main";
inline constexpr char SHOW_ITEM_ID[] = "show";
inline constexpr char SHOW_ITEM_TEXT[] = "显示工作台";
inline constexpr char QUIT_ITEM_ID[] = "quit";
inline constexpr char QUIT_ITEM_TEXT[] = "退出";
// The shell's own text; it equals the window title but is not read from it.
inline constexpr char TRAY_TOOLTIP[] = "Velmora 坐席工作台";

} // namespace velmora::shell
