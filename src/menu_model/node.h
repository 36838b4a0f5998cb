#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ipc/resource_table.h"
#include "menu_model/about.h"
#include "menu_model/predefined.h"
#include "platform/menus.h"
#include "support/mutex.h"

namespace orvel::menu_model {

// The six kinds of menu objects, as the page names them.
enum class ItemKind { menu, menu_item, predefined, submenu, check, icon };

[[nodiscard]] std::string_view kind_name(ItemKind kind);
// The six names in table order.
[[nodiscard]] std::span<const std::string_view> kind_names();
// The kind of resource-table entry that holds an object of this kind.
[[nodiscard]] ipc::ResourceKind resource_kind(ItemKind kind);

class NodeRegistry;

// A menu or an item. Held by the resource-table entries that name it, by the menus it is an item
// of and by the windows that show it; it lives while any of them does. Used on the main thread.
class Node : public std::enable_shared_from_this<Node> {
 public:
  // Made with std::make_shared only: the registry hands out shared references.
  Node(ItemKind kind, std::string id, std::shared_ptr<NodeRegistry> registry);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  [[nodiscard]] ItemKind kind() const { return kind_; }
  [[nodiscard]] const std::string& id() const { return id_; }      // the menu id
  [[nodiscard]] platform::MenuNodeId key() const { return key_; }  // the toolkit's name for it
  // Whether `other` is this node or lies anywhere below it.
  [[nodiscard]] bool contains(const Node& other) const;

  // What the toolkit shows; with the items below it when `deep`.
  [[nodiscard]] platform::MenuEntry entry(bool deep) const;

  std::string text;
  bool enabled = true;
  bool checked = false;                              // check items
  std::optional<platform::Accelerator> accelerator;  // items, check and icon items
  std::shared_ptr<const platform::MenuImage> icon;   // submenus and icon items
  Predefined predefined = Predefined::separator;     // predefined items
  std::optional<AboutMetadata> about;                // the predefined About item
  std::vector<std::shared_ptr<Node>> items;          // menus and submenus

 private:
  const ItemKind kind_;
  const std::string id_;
  const platform::MenuNodeId key_;
  std::shared_ptr<NodeRegistry> registry_;
};

// Finds the living nodes by their toolkit name, for the toolkit's activations. Any thread.
class NodeRegistry {
 public:
  [[nodiscard]] std::shared_ptr<Node> find(platform::MenuNodeId key) const;

 private:
  friend class Node;
  platform::MenuNodeId enter(Node* node);
  void forget(platform::MenuNodeId key);

  mutable support::Mutex mutex_;
  platform::MenuNodeId next_ ORVEL_GUARDED_BY(mutex_) = 1;
  std::unordered_map<platform::MenuNodeId, Node*> nodes_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::menu_model
