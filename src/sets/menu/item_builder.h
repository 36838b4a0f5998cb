#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "channels/channel.h"
#include "ipc/arguments.h"
#include "ipc/resource_table.h"
#include "menu_model/menus.h"
#include "sets/menu/records.h"

namespace orvel::sets::menu {

using menu_model::Node;

// Makes the menu objects of one call from its records: new objects, and objects of the caller's
// table named by reference. Failures end the call (ipc::CommandFailure) before anything is seen:
// the handler channels of the new items are registered only by `commit`.
class ItemBuilder {
 public:
  // The handler channels are for `document`, the calling one.
  ItemBuilder(menu_model::Menus& menus, ipc::ResourceTable& table,
              channels::ChannelServices channels, ipc::Document document)
      : menus_(menus), table_(table), channels_(channels), document_(std::move(document)) {}
  ItemBuilder(const ItemBuilder&) = delete;
  ItemBuilder& operator=(const ItemBuilder&) = delete;
  // The records' handler channels that no new item took end here, as any channel a command read
  // and did not keep: all of them when the call failed.
  ~ItemBuilder();

  // The call read these records: their handler channels are this builder's to register or end.
  void expect(const std::vector<ItemRecord>& records);

  [[nodiscard]] std::shared_ptr<Node> item(const ItemRecord& record);
  [[nodiscard]] std::vector<std::shared_ptr<Node>> items(const std::vector<ItemRecord>& records);

  // The fields every kind of new object takes from its record or options.
  [[nodiscard]] std::shared_ptr<Node> make(ItemKind kind, const std::optional<std::string>& id);
  void set_accelerator(Node& node, const std::optional<std::string>& text) const;
  // The picture of a menu icon: none for a system icon name; fails as the image does.
  [[nodiscard]] std::shared_ptr<const platform::MenuImage> icon(const MenuIcon& icon) const;
  void set_predefined(Node& node, const PredefinedValue& value,
                      const std::optional<std::string>& text) const;
  // The page hears of the node's activations on the channel, once the call succeeds.
  void handle(const Node& node, std::uint32_t channel) {
    handlers_.emplace_back(node.id(), channel);
  }

  // Registers the handler channels of the new items; the call has succeeded.
  void commit();

 private:
  [[nodiscard]] std::shared_ptr<Node> plain(ItemKind kind, const ItemFields& fields);

  menu_model::Menus& menus_;
  ipc::ResourceTable& table_;
  channels::ChannelServices channels_;
  ipc::Document document_;
  std::vector<std::pair<std::string, std::uint32_t>> handlers_;
  std::vector<std::uint32_t> unclaimed_;  // channel ids read and not registered
};

// "menu error: {}".
[[nodiscard]] ipc::CommandFailure menu_error(std::string_view text);

}  // namespace orvel::sets::menu
