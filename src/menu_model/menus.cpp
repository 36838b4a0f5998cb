/*
 * Keeps the menu tree and shows it through an optional toolkit. Menus creates nodes that share one
 * NodeRegistry, so toolkit activations can find a node again by its key. shown_ records what each
 * window's bar shows and whether that is the application menu, so set_app_menu skips windows that
 * have their own. Activations arrive through the callback installed in the constructor. A built-in
 * item acts directly; any other pickable item notifies its handler channel.
 */
#include "menu_model/menus.h"

#include <utility>

#include "support/thread_check.h"

namespace orvel::menu_model {

// The callback captures this, so the destructor must remove it before Menus is gone.
Menus::Menus(Platform platform) : platform_(std::move(platform)) {
  if (platform_.toolkit) {
    platform_.toolkit->on_activate(
        [this](std::string_view window, platform::MenuNodeId key) { activated(window, key); });
  }
}

Menus::~Menus() {
  if (platform_.toolkit) platform_.toolkit->on_activate(nullptr);
}

std::shared_ptr<Node> Menus::make(ItemKind kind, std::optional<std::string> id) {
  // Ids come from an atomic counter, so threads calling make at once never get the same generated
  // id.
  if (!id) id = "__wevra_menu_id_" + std::to_string(next_id_.fetch_add(1)) + "__";
  // Each node holds the registry by shared pointer, so it can still remove itself from the
  // registry if it outlives this object.
  return std::make_shared<Node>(kind, std::move(*id), registry_);
}

void Menus::changed(const Node& node) {
  support::assert_main_thread();
  // A shallow entry refreshes only this item. items_changed below sends the whole subtree because
  // the container's children changed.
  if (platform_.toolkit) platform_.toolkit->update_item(node.entry(false));
}

void Menus::items_changed(const Node& container) {
  support::assert_main_thread();
  if (platform_.toolkit) platform_.toolkit->update_items(container.entry(true));
}

platform::NativeWindow* Menus::window(std::string_view label) const {
  support::assert_main_thread();
  return platform_.windows ? platform_.windows->find_window(label) : nullptr;
}

support::Status Menus::show(platform::NativeWindow& window, const Node& menu) {
  // Without a toolkit, showing counts as success, so menus stay consistent even though nothing is
  // drawn.
  if (!platform_.toolkit) return support::Unit{};
  const platform::MenuEntry entry = menu.entry(true);
  return platform_.toolkit->set_menu_bar(window, &entry);
}

support::Result<std::shared_ptr<Node>> Menus::set_app_menu(std::shared_ptr<Node> menu) {
  support::assert_main_thread();
  std::vector<std::string> labels;
  if (platform_.window_labels) labels = platform_.window_labels();
  for (const auto& label : labels) {
    const auto shown = shown_.find(label);
    // Windows that have no entry yet, or that show the application menu, receive the new one.
    if (shown != shown_.end() && !shown->second.app) continue;  // it keeps its own menu
    platform::NativeWindow* native = window(label);
    if (!native) continue;
    // The first failure returns at once; app_menu_ is then left as it was.
    if (auto done = show(*native, *menu); !done) return std::move(done).error();
    shown_.insert_or_assign(label, Shown{menu, true});
  }
  return std::exchange(app_menu_, std::move(menu));
}

support::Result<std::shared_ptr<Node>> Menus::set_window_menu(platform::NativeWindow& window,
                                                              std::shared_ptr<Node> menu) {
  support::assert_main_thread();
  if (auto done = show(window, *menu); !done) return std::move(done).error();
  const std::string label(window.label());
  std::shared_ptr<Node> previous;
  // The previous menu may be the application menu or the window's own, whichever the window
  // recorded last.
  if (const auto shown = shown_.find(label); shown != shown_.end())
    previous = std::move(shown->second.menu);
  shown_.insert_or_assign(label, Shown{std::move(menu), false});
  return previous;
}

support::Result<platform::MenuToolkit::ClosePopup> Menus::popup(
    platform::NativeWindow& window, const Node& menu, std::optional<support::PixelPoint> at,
    platform::MenuToolkit::PopupClosed closed) {
  support::assert_main_thread();
  if (!platform_.toolkit) {
    // With no toolkit, nothing opens, so `closed` runs right away and the returned closer does
    // nothing.
    closed();
    return platform::MenuToolkit::ClosePopup([] {});
  }
  return platform_.toolkit->popup(window, menu.entry(true), at, std::move(closed));
}

void Menus::window_created(std::string_view label) {
  support::assert_main_thread();
  if (!app_menu_) return;
  platform::NativeWindow* native = window(label);
  if (!native) return;
  // A window that cannot show the bar still opens.
  if (show(*native, *app_menu_).ok())
    shown_.insert_or_assign(std::string(label), Shown{app_menu_, true});
}

void Menus::window_closed(std::string_view label) {
  support::assert_main_thread();
  if (const auto shown = shown_.find(label); shown != shown_.end()) shown_.erase(shown);
}

void Menus::activated(std::string_view window, platform::MenuNodeId key) noexcept {
  support::assert_main_thread();
  try {
    // The key may belong to a node that has since been released; find then gives nullptr and the
    // pick is ignored.
    const std::shared_ptr<Node> item = registry_->find(key);
    if (!item) return;
    switch (item->kind()) {
      case ItemKind::predefined:
        act(window, *item);
        return;
      case ItemKind::check:
        // The toggle is applied and shown before the notification, so the handler sees the new
        // state.
        item->checked = !item->checked;
        changed(*item);
        break;
      case ItemKind::menu_item:
      case ItemKind::icon:
        break;
      case ItemKind::menu:
      case ItemKind::submenu:
        return;  // they open, they are not picked
    }
    handlers_.notify(item->id());
  } catch (...) {
    // A choice that cannot be delivered is dropped; the menu goes on working.
  }
}

// An item with a window action performs it on the picking window. Quit ends the loop with status
// 0. About opens a box only when the item has metadata, and the window passed may be nullptr.
// Other built-ins do nothing.
void Menus::act(std::string_view window, const Node& item) {
  const PredefinedItem& built_in = predefined_item(item.predefined);
  if (built_in.action) {
    platform::NativeWindow* native = this->window(window);
    if (native && platform_.toolkit) platform_.toolkit->perform(*native, *built_in.action);
    return;
  }
  if (item.predefined == Predefined::quit) {
    if (platform_.loop) platform_.loop->exit(0);
    return;
  }
  if (item.predefined == Predefined::about && item.about && platform_.toolkit)
    platform_.toolkit->show_about(this->window(window), about_box(*item.about));
}

}  // namespace orvel::menu_model
