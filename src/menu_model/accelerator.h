#pragma once

#include <optional>
#include <string_view>

#include "platform/menus.h"

namespace orvel::menu_model {

// Reads an accelerator such as "CmdOrCtrl+Shift+K": parts joined by '+', each trimmed and
// compared without regard to case; every part but the last a modifier, the last a key. Anything
// else (an empty part, a modifier last, a key before the last part, an unknown key) is no
// accelerator at all.
[[nodiscard]] std::optional<platform::Accelerator> parse_accelerator(std::string_view text);

}  // namespace orvel::menu_model
