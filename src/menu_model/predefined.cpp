/*
 * Lists the 18 built-in menu items in Predefined order. Each row gives the page name, a default
 * label where '&' marks the access key, and an optional window action. predefined_item indexes the
 * table directly by enum value, and predefined_names exposes the names in the same order.
 */
#include "menu_model/predefined.h"

#include <array>

#include "support/enum_table.h"

namespace orvel::menu_model {
namespace {

using Action = platform::WindowAction;
// Rows without a window action are handled elsewhere (Quit and About) or have no effect.
constexpr std::nullopt_t kNone = std::nullopt;

constexpr std::array<PredefinedItem, 18> kItems{{
    {Predefined::separator, "Separator", "", kNone},
    {Predefined::copy, "Copy", "&Copy", Action::copy},
    {Predefined::cut, "Cut", "Cu&t", Action::cut},
    {Predefined::paste, "Paste", "&Paste", Action::paste},
    {Predefined::select_all, "SelectAll", "Select &All", Action::select_all},
    {Predefined::undo, "Undo", "Undo", Action::undo},
    {Predefined::redo, "Redo", "Redo", Action::redo},
    {Predefined::minimize, "Minimize", "&Minimize", Action::minimize},
    {Predefined::maximize, "Maximize", "Ma&ximize", Action::maximize},
    {Predefined::fullscreen, "Fullscreen", "Toggle Full Screen", kNone},
    {Predefined::hide, "Hide", "&Hide", Action::hide},
    {Predefined::hide_others, "HideOthers", "Hide Others", kNone},
    {Predefined::show_all, "ShowAll", "Show All", kNone},
    {Predefined::close_window, "CloseWindow", "Close", Action::close},
    {Predefined::quit, "Quit", "&Exit", kNone},
    {Predefined::about, "About", "&About", kNone},
    {Predefined::services, "Services", "Services", kNone},
    {Predefined::bring_all_to_front, "BringAllToFront", "Bring All to Front", kNone},
}};

// Stops the build if a row is out of enum order, since predefined_item relies on index equal to
// enum value.
static_assert(support::rows_in_enum_order(kItems,
                                          [](const PredefinedItem& row) { return row.item; }));

constexpr auto kNames = support::row_names(kItems);

}  // namespace

const PredefinedItem& predefined_item(Predefined item) {
  // Indexes without a bounds check; the argument must be one of the 18 enumerators.
  return kItems[static_cast<std::size_t>(item)];
}

std::span<const std::string_view> predefined_names() {
  return kNames;
}

}  // namespace orvel::menu_model
