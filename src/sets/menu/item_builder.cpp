/*
 * Turns the page's item records into menu nodes for one command call, looking referenced nodes up
 * in the caller's table and making the rest through Menus. Handler channels follow a set order.
 * expect records every handler channel id the records carry, and handle queues each new node's id
 * with its channel. commit registers that queue with Menus and strikes the registered ids from the
 * unclaimed list. The destructor ends whatever is still unclaimed, which after a failed call is
 * all of them.
 */
#include "sets/menu/item_builder.h"

#include <algorithm>

#include "menu_model/accelerator.h"
#include "sets/image/image_value.h"

namespace orvel::sets::menu {
namespace {

using menu_model::Predefined;

// The usual visitor helper: one callable that holds every lambda's call operator, for std::visit.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Descends into submenus at any depth, so the channels of nested items are counted too.
void collect_handlers(const std::vector<ItemRecord>& records, std::vector<std::uint32_t>& out) {
  for (const auto& record : records) {
    std::visit(Overloaded{
                   [&](const SubmenuRecord& submenu) { collect_handlers(submenu.items, out); },
                   [&](const auto& item) {
                     // Record forms without a `fields.handler` member are skipped at compile time.
                     if constexpr (requires { item.fields.handler; }) {
                       if (item.fields.handler) out.push_back(item.fields.handler->channel);
                     }
                   },
               },
               record.form);
  }
}

}  // namespace

ipc::CommandFailure menu_error(std::string_view text) {
  return ipc::CommandFailure("menu error: " + std::string(text));
}

std::shared_ptr<Node> ItemBuilder::make(ItemKind kind, const std::optional<std::string>& id) {
  return menus_.make(kind, id);
}

void ItemBuilder::set_accelerator(Node& node, const std::optional<std::string>& text) const {
  // A text that parse_accelerator cannot read leaves the node without an accelerator rather than
  // failing.
  node.accelerator = text ? menu_model::parse_accelerator(*text) : std::nullopt;
}

std::shared_ptr<const platform::MenuImage> ItemBuilder::icon(const MenuIcon& icon) const {
  const auto* image = std::get_if<image::ImageValue>(&icon.value);
  if (!image) return nullptr;  // a system icon: nothing to show here
  // Ids resolve in the caller's table, and the pixels must pass check_rgba, so a wrong size fails
  // the whole call.
  auto pixels = image::image_of(*image, &table_);
  if (!pixels) throw ipc::CommandFailure(pixels.error().message);
  return std::make_shared<const platform::MenuImage>(platform::MenuImage{
      std::move(pixels.value().rgba), pixels.value().width, pixels.value().height});
}

void ItemBuilder::set_predefined(Node& node, const PredefinedValue& value,
                                 const std::optional<std::string>& text) const {
  if (value.about_icon) {
    // Not shown in the About box, but a bad image is still the page's mistake to hear of.
    if (auto pixels = image::image_of(*value.about_icon, &table_); !pixels)
      throw ipc::CommandFailure(pixels.error().message);
  }
  node.predefined = value.item;
  node.about = value.about;
  // An explicit text replaces the item's default label, even when that text is empty.
  node.text = text ? *text : std::string(menu_model::predefined_item(value.item).default_label);
}

std::shared_ptr<Node> ItemBuilder::plain(ItemKind kind, const ItemFields& fields) {
  auto node = make(kind, fields.id);
  node->text = fields.text;
  // Items are enabled unless the record says otherwise.
  node->enabled = fields.enabled.value_or(true);
  set_accelerator(*node, fields.accelerator);
  if (fields.handler) handle(*node, fields.handler->channel);
  return node;
}

std::shared_ptr<Node> ItemBuilder::item(const ItemRecord& record) {
  return std::visit(
      Overloaded{
          [&](const ItemReference& reference) -> std::shared_ptr<Node> {
            // A reference names an existing node, which is returned as the table's shared pointer
            // rather than a copy, so one node can sit in several containers.
            if (reference.kind == ItemKind::menu)
              throw ipc::CommandFailure(
                  "a `Menu` cannot be an item of another menu: use a `Submenu`");
            auto found = table_.get<Node>(reference.rid, menu_model::resource_kind(reference.kind));
            if (!found) throw ipc::CommandFailure(found.error().message);
            return std::move(found).value();
          },
          [&](const PredefinedRecord& predefined) {
            auto node = make(ItemKind::predefined, std::nullopt);
            set_predefined(*node, predefined.item, predefined.text);
            return node;
          },
          [&](const CheckRecord& check) {
            auto node = plain(ItemKind::check, check.fields);
            node->checked = check.checked;
            return node;
          },
          [&](const IconRecord& icon_item) {
            auto node = plain(ItemKind::icon, icon_item.fields);
            node->icon = icon(icon_item.icon);
            return node;
          },
          [&](const SubmenuRecord& submenu) {
            auto node = make(ItemKind::submenu, submenu.id);
            node->text = submenu.text;
            node->enabled = submenu.enabled.value_or(true);
            // Child records are built depth first, so a failure anywhere below fails the whole
            // call before commit.
            node->items = items(submenu.items);
            if (submenu.icon) node->icon = icon(*submenu.icon);
            return node;
          },
          [&](const PlainRecord& item) { return plain(ItemKind::menu_item, item.fields); },
      },
      record.form);
}

std::vector<std::shared_ptr<Node>> ItemBuilder::items(const std::vector<ItemRecord>& records) {
  std::vector<std::shared_ptr<Node>> out;
  out.reserve(records.size());
  for (const auto& record : records) out.push_back(item(record));
  return out;
}

ItemBuilder::~ItemBuilder() {
  // For each unclaimed id, open_page_channel is called and its result released at once. Any throw
  // is swallowed, since a destructor must not let it out.
  try {
    for (const std::uint32_t channel : unclaimed_)
      channels::open_page_channel(channels_, channel, document_).release();
  } catch (...) {
    // Nothing more reaches the page.
  }
}

void ItemBuilder::expect(const std::vector<ItemRecord>& records) {
  collect_handlers(records, unclaimed_);
}

void ItemBuilder::commit() {
  // Taking handlers_ by exchange leaves it empty, so a second commit registers nothing again.
  for (auto& [id, channel] : std::exchange(handlers_, {})) {
    // Erasing one matching id per handler keeps the destructor from ending a channel that is now
    // registered. Example: unclaimed [5, 7] and one handler on 5 leave [7].
    if (const auto read = std::find(unclaimed_.begin(), unclaimed_.end(), channel);
        read != unclaimed_.end())
      unclaimed_.erase(read);
    menus_.handlers().set(id, channels::open_page_channel(channels_, channel, document_));
  }
}

}  // namespace orvel::sets::menu
