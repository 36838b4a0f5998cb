#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "menu_model/about.h"
#include "menu_model/node.h"
#include "menu_model/predefined.h"
#include "platform/menus.h"
#include "sets/image/image_value.h"
#include "support/result.h"

// What the menu commands read from the page, as the JSON reader reads it. Reading never touches
// a resource table or opens a channel: that happens when the objects are made.
namespace orvel::sets::menu {

using menu_model::ItemKind;

// "kind": one of "Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon".
struct KindArgument {
  ItemKind kind;
  static support::Result<KindArgument> from_argument(const nlohmann::json& json);
};

// [resource id, item kind].
struct ItemReference {
  std::uint32_t rid = 0;
  ItemKind kind = ItemKind::menu_item;
  static support::Result<ItemReference> from_argument(const nlohmann::json& json);
};

// A position in a menu's list of items.
struct ItemPosition {
  std::uint64_t value = 0;
  static support::Result<ItemPosition> from_argument(const nlohmann::json& json);
};

// A "handler": a channel value; only its channel id is kept here.
struct HandlerValue {
  std::uint32_t channel = 0;
  static support::Result<HandlerValue> from_argument(const nlohmann::json& json);
};

// A menu icon: one of the system's icon names (which show nothing here), or an image.
struct MenuIcon {
  std::variant<std::string, image::ImageValue> value;
  static support::Result<MenuIcon> from_argument(const nlohmann::json& json);
};

// A built-in item: its name as a text, or {"About": about metadata or null}.
struct PredefinedValue {
  menu_model::Predefined item = menu_model::Predefined::separator;
  std::optional<menu_model::AboutMetadata> about;
  std::optional<image::ImageValue> about_icon;
  static support::Result<PredefinedValue> from_argument(const nlohmann::json& json);
};

struct ItemRecord;

struct PredefinedRecord {
  PredefinedValue item;
  std::optional<std::string> text;
};

// The fields that check, icon and plain item records share.
struct ItemFields {
  std::optional<HandlerValue> handler;
  std::optional<std::string> id;
  std::string text;
  std::optional<bool> enabled;
  std::optional<std::string> accelerator;
};

struct CheckRecord {
  ItemFields fields;
  bool checked = false;
};

struct IconRecord {
  ItemFields fields;
  MenuIcon icon;
};

struct SubmenuRecord {
  std::optional<std::string> id;
  std::string text;
  std::optional<bool> enabled;
  std::vector<ItemRecord> items;
  std::optional<MenuIcon> icon;
};

struct PlainRecord {
  ItemFields fields;
};

// One element of an "items" list: the first form that fits, in this order.
struct ItemRecord {
  std::variant<ItemReference, PredefinedRecord, CheckRecord, IconRecord, SubmenuRecord, PlainRecord>
      form;
  static support::Result<ItemRecord> from_argument(const nlohmann::json& json);
};

// The "options" of new; every field optional.
struct NewOptions {
  std::optional<std::string> id;
  std::optional<std::string> text;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  std::optional<std::string> accelerator;
  std::optional<PredefinedValue> item;
  std::optional<MenuIcon> icon;
  std::optional<std::vector<ItemRecord>> items;
  static support::Result<NewOptions> from_argument(const nlohmann::json& json);
};

// The "at" of popup: {"Physical": {"x", "y"}} in whole pixels or {"Logical": {"x", "y"}}.
struct PositionArgument {
  support::PixelPoint position;
  static support::Result<PositionArgument> from_argument(const nlohmann::json& json);
};

}  // namespace orvel::sets::menu
