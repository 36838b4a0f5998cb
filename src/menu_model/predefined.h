#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/menus.h"

namespace orvel::menu_model {

// The items with a built-in action.
enum class Predefined {
  separator,
  copy,
  cut,
  paste,
  select_all,
  undo,
  redo,
  minimize,
  maximize,
  fullscreen,
  hide,
  hide_others,
  show_all,
  close_window,
  quit,
  about,
  services,
  bring_all_to_front,
};

struct PredefinedItem {
  Predefined item;
  std::string_view name;           // as the page names it
  std::string_view default_label;  // '&' marks the access key; empty for the separator
  // What it does to the window that shows its menu. Quit and About act on the application; the
  // rest do nothing on this platform.
  std::optional<platform::WindowAction> action;
};

[[nodiscard]] const PredefinedItem& predefined_item(Predefined item);
// The 18 names in table order, for the JSON reader's "expected one of ..." text.
[[nodiscard]] std::span<const std::string_view> predefined_names();

}  // namespace orvel::menu_model
