/*
 * Defines menu nodes and the registry that lets toolkit activations find them by key. Each node
 * enters the shared NodeRegistry when constructed and leaves it in its destructor. Its key is that
 * registry number. entry() converts a node, or its whole subtree, into the toolkit's MenuEntry. A
 * table ordered like ItemKind supplies each kind's page name and resource kind.
 */
#include "menu_model/node.h"

#include <array>

#include "support/enum_table.h"

namespace orvel::menu_model {
namespace {

struct KindRow {
  ItemKind kind;
  std::string_view name;
  ipc::ResourceKind resource;
};

// Rows are indexed by the enum's value, so their order must follow ItemKind; the static_assert
// below checks this.
constexpr std::array<KindRow, 6> kKinds{{
    {ItemKind::menu, "Menu", ipc::ResourceKind::menu},
    {ItemKind::menu_item, "MenuItem", ipc::ResourceKind::menu_item},
    {ItemKind::predefined, "Predefined", ipc::ResourceKind::predefined_menu_item},
    {ItemKind::submenu, "Submenu", ipc::ResourceKind::submenu},
    {ItemKind::check, "Check", ipc::ResourceKind::check_menu_item},
    {ItemKind::icon, "Icon", ipc::ResourceKind::icon_menu_item},
}};

static_assert(support::rows_in_enum_order(kKinds, [](const KindRow& row) { return row.kind; }));

constexpr auto kKindNames = support::row_names(kKinds);

platform::MenuEntry::Kind entry_kind(const Node& node) {
  using Kind = platform::MenuEntry::Kind;
  switch (node.kind()) {
    case ItemKind::menu:
      return Kind::menu;
    case ItemKind::submenu:
      return Kind::submenu;
    case ItemKind::check:
      return Kind::check;
    case ItemKind::predefined:
      // Of the predefined items, only the separator is drawn as a separator; the rest are drawn as
      // plain items.
      return node.predefined == Predefined::separator ? Kind::separator : Kind::item;
    case ItemKind::menu_item:
    case ItemKind::icon:
      break;
  }
  return Kind::item;
}

}  // namespace

std::string_view kind_name(ItemKind kind) {
  // Indexes directly by the enum value, with no bounds check.
  return kKinds[static_cast<std::size_t>(kind)].name;
}

std::span<const std::string_view> kind_names() {
  return kKindNames;
}

ipc::ResourceKind resource_kind(ItemKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].resource;
}

// key_ is declared before registry_, so the registry parameter is still unmoved when enter() runs.
// Without a registry the key is 0.
Node::Node(ItemKind kind, std::string id, std::shared_ptr<NodeRegistry> registry)
    : kind_(kind),
      id_(std::move(id)),
      key_(registry ? registry->enter(this) : 0),
      registry_(std::move(registry)) {}

Node::~Node() {
  if (registry_) registry_->forget(key_);
}

// Depth-first walk comparing addresses, so only the same object matches, never an equal copy.
bool Node::contains(const Node& other) const {
  if (&other == this) return true;
  for (const auto& item : items) {
    if (item->contains(other)) return true;
  }
  return false;
}

platform::MenuEntry Node::entry(bool deep) const {
  platform::MenuEntry out{
      .id = key_,
      .kind = entry_kind(*this),
      .text = text,
      .enabled = enabled,
      .checked = checked,
      .accelerator = accelerator,
      .icon = icon,
      .items = {},
  };
  if (deep) {
    out.items.reserve(items.size());
    // Recurses through every level, so one deep entry carries the whole subtree.
    for (const auto& item : items) out.items.push_back(item->entry(true));
  }
  return out;
}

platform::MenuNodeId NodeRegistry::enter(Node* node) {
  const support::MutexLock lock(mutex_);
  // Keys start at 1 and only grow, so a key is never reused for a later node.
  const platform::MenuNodeId key = next_++;
  nodes_.emplace(key, node);
  return key;
}

void NodeRegistry::forget(platform::MenuNodeId key) {
  const support::MutexLock lock(mutex_);
  nodes_.erase(key);
}

std::shared_ptr<Node> NodeRegistry::find(platform::MenuNodeId key) const {
  const support::MutexLock lock(mutex_);
  const auto it = nodes_.find(key);
  // A node on its way out is still entered while its destructor waits here; it has no owner left.
  return it == nodes_.end() ? nullptr : it->second->weak_from_this().lock();
}

}  // namespace orvel::menu_model
