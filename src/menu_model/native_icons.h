#pragma once

#include <string_view>

namespace orvel::menu_model {

// Whether `name` is one of the system icon names a menu icon may be given as ("Folder", "Add",
// ...). They show no picture on this platform.
[[nodiscard]] bool is_native_icon_name(std::string_view name);

}  // namespace orvel::menu_model
