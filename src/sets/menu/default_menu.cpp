#include "sets/menu/default_menu.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace orvel::sets::menu {
namespace {

using menu_model::ItemKind;
using menu_model::Node;
using menu_model::Predefined;

std::shared_ptr<Node> submenu(menu_model::Menus& menus, std::string text,
                              std::optional<std::string> id,
                              std::initializer_list<Predefined> items,
                              const menu_model::AboutMetadata* about = nullptr) {
  auto node = menus.make(ItemKind::submenu, std::move(id));
  node->text = std::move(text);
  // Each child is a new predefined node without an id; only the About item takes the metadata, and
  // only when `about` is given.
  for (const Predefined item : items) {
    auto child = menus.make(ItemKind::predefined, std::nullopt);
    child->predefined = item;
    child->text = std::string(menu_model::predefined_item(item).default_label);
    if (item == Predefined::about && about) child->about = *about;
    node->items.push_back(std::move(child));
  }
  return node;
}

}  // namespace

std::shared_ptr<Node> default_menu(menu_model::Menus& menus, const context::AppContext& context) {
  menu_model::AboutMetadata about;
  about.name = context.package.name;
  about.version = context.package.version.to_string();
  about.copyright = context.configuration.bundle.copyright;
  // The publisher, when set, becomes the single author; otherwise the authors keep the metadata's
  // default.
  if (context.configuration.bundle.publisher)
    about.authors = std::vector<std::string>{*context.configuration.bundle.publisher};

  auto menu = menus.make(ItemKind::menu, std::nullopt);
  // Only the Window and Help submenus are made with fixed ids; File and Edit get none, and no item
  // has a handler.
  menu->items = {
      submenu(menus, "File", std::nullopt, {Predefined::close_window, Predefined::quit}),
      submenu(menus, "Edit", std::nullopt,
              {Predefined::undo, Predefined::redo, Predefined::separator, Predefined::cut,
               Predefined::copy, Predefined::paste, Predefined::select_all}),
      submenu(menus, "Window", "__wevra_window_menu__",
              {Predefined::minimize, Predefined::maximize, Predefined::close_window}),
      submenu(menus, "Help", "__wevra_help_menu__", {Predefined::about}, &about),
  };
  return menu;
}

}  // namespace orvel::sets::menu
