#pragma once

#include <memory>

#include "context/app_context.h"
#include "menu_model/menus.h"

namespace orvel::sets::menu {

// The menu an application starts from: File (Close, Exit), Edit (Undo, Redo, a separator, Cut,
// Copy, Paste, Select All), Window (Minimize, Maximize, Close) and Help (About, with the package's
// name and version), with their default labels.
[[nodiscard]] std::shared_ptr<menu_model::Node> default_menu(menu_model::Menus& menus,
                                                             const context::AppContext& context);

}  // namespace orvel::sets::menu
