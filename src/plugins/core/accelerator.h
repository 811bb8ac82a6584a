#pragma once

#include "platform/error.h"
#include "platform/menu.h"

#include <string_view>

namespace velmora::plugins {

// Reads an accelerator as pages write it: modifiers and one key joined by "+", modifier names in
// any letter case ("Ctrl", "Control", "Shift", "Alt", "Option", "Super", "Cmd", "Command",
// "Meta", "CmdOrCtrl", "CommandOrControl"), the key last ("Q", "F5", "Enter", "Plus").
// "CmdOrCtrl" is the Control key here. Refused: "invalid accelerator `{}`: {}".
[[nodiscard]] Result<platform::Accelerator> parse_accelerator(std::string_view text);

} // namespace velmora::plugins
