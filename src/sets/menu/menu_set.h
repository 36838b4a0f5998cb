#pragma once

#include "ipc/service_set.h"

namespace orvel::sets::menu {

// Native menus for the page: menus and items in the calling web view's resource table, menu bars,
// pop-up menus and the page's handler channels. The application's menu_model::Menus is a service.
[[nodiscard]] ipc::ServiceSet menu_set();

}  // namespace orvel::sets::menu
