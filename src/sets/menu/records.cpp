/*
 * Turns the JSON arguments of the menu commands into the plain records declared beside it. Records
 * with named fields go through a RecordReader, which collects every read and reports the outcome
 * through ok(), error() or finish(). Required values are dereferenced only after ok() holds.
 * Tagged variants go through read_variant and are then checked for content or for its absence. An
 * item record is tried against each of its forms in turn, and the first that reads wins, so the
 * order of attempts decides objects that would fit several forms.
 */
#include "sets/menu/records.h"

#include <array>

#include "channels/channel_argument.h"
#include "ipc/arguments.h"
#include "ipc/record_reader.h"
#include "ipc/variant_reader.h"
#include "menu_model/native_icons.h"

namespace orvel::sets::menu {
namespace {

using menu_model::Predefined;
using support::make_error;

// These fixed messages replace the individual readers' errors, so a caller sees one generic
// failure rather than the reason the last form was refused.
constexpr std::string_view kNoRecordForm =
    "data did not match any variant of untagged enum MenuItemRecord";
constexpr std::string_view kNoIconForm = "data did not match any variant of untagged enum Icon";

// The icon goes into the caller's out-parameter and not into the metadata, which is how
// PredefinedValue ends up holding it beside about.
support::Result<menu_model::AboutMetadata> about_metadata(const nlohmann::json& json,
                                                          std::optional<image::ImageValue>& icon) {
  ipc::RecordReader reader(json, "AboutMetadata");
  menu_model::AboutMetadata about;
  reader.read("name", about.name);
  reader.read("version", about.version);
  reader.read("shortVersion", about.short_version);
  reader.read("authors", about.authors);
  reader.read("comments", about.comments);
  reader.read("copyright", about.copyright);
  reader.read("license", about.license);
  reader.read("website", about.website);
  reader.read("websiteLabel", about.website_label);
  reader.read("credits", about.credits);
  reader.read("icon", icon);
  return reader.finish(std::move(about));
}

void read_item_fields(ipc::RecordReader& reader, ItemFields& fields) {
  reader.read("handler", fields.handler);
  reader.read("id", fields.id);
  std::optional<std::string> text;
  // A missing text is left to the reader's failure state; fields.text stays empty, and the record
  // is dropped later when ok() is checked.
  reader.require("text", text);
  if (text) fields.text = std::move(*text);
}

void read_item_options(ipc::RecordReader& reader, ItemFields& fields) {
  reader.read("enabled", fields.enabled);
  reader.read("accelerator", fields.accelerator);
}

std::optional<PredefinedRecord> predefined_record(const nlohmann::json& json) {
  ipc::RecordReader reader(json, "PredefinedMenuItemPayload");
  std::optional<PredefinedValue> item;
  PredefinedRecord record;
  reader.require("item", item);
  reader.read("text", record.text);
  // The dereference of item below relies on ok() being false whenever the required "item" was
  // absent or unreadable.
  if (!reader.ok()) return std::nullopt;
  record.item = std::move(*item);
  return record;
}

// A check or icon item record: the fields of every item and one required field of its own.
template <class Record, class T>
std::optional<Record> item_record(const nlohmann::json& json, std::string_view name,
                                  std::string_view key, T Record::*own) {
  ipc::RecordReader reader(json, name);
  Record record;
  std::optional<T> value;
  read_item_fields(reader, record.fields);
  reader.require(key, value);
  read_item_options(reader, record.fields);
  if (!reader.ok()) return std::nullopt;
  // The pointer to member writes the form's own value (checked or icon) once the reader confirms
  // it was present.
  record.*own = std::move(*value);
  return record;
}

std::optional<SubmenuRecord> submenu_record(const nlohmann::json& json) {
  ipc::RecordReader reader(json, "SubmenuPayload");
  SubmenuRecord record;
  std::optional<std::string> text;
  std::optional<std::vector<ItemRecord>> items;
  reader.read("id", record.id);
  reader.require("text", text);
  reader.read("enabled", record.enabled);
  reader.require("items", items);
  reader.read("icon", record.icon);
  if (!reader.ok()) return std::nullopt;
  record.text = std::move(*text);
  record.items = std::move(*items);
  return record;
}

std::optional<PlainRecord> plain_record(const nlohmann::json& json) {
  ipc::RecordReader reader(json, "MenuItemPayload");
  PlainRecord record;
  read_item_fields(reader, record.fields);
  read_item_options(reader, record.fields);
  if (!reader.ok()) return std::nullopt;
  return record;
}

}  // namespace

support::Result<KindArgument> KindArgument::from_argument(const nlohmann::json& json) {
  // Names come from menu_model::kind_names(), so a text outside that list fails here and the error
  // is passed on unchanged.
  auto kind = ipc::read_unit_variant<ItemKind>(json, menu_model::kind_names());
  if (!kind) return std::move(kind).error();
  return KindArgument{kind.value()};
}

support::Result<ItemReference> ItemReference::from_argument(const nlohmann::json& json) {
  // Only a two-element array is accepted, for example [3, "Check"] gives rid 3 with the check
  // kind; [3] fails with "invalid length 1".
  if (!json.is_array()) return make_error(ipc::invalid_type(json, "a tuple of size 2"));
  if (json.size() != 2) {
    return make_error("invalid length " + std::to_string(json.size()) +
                      ", expected a tuple of size 2");
  }
  auto rid = ipc::ArgumentType<std::uint32_t>::convert(json[0]);
  if (!rid) return std::move(rid).error();
  auto kind = KindArgument::from_argument(json[1]);
  if (!kind) return std::move(kind).error();
  return ItemReference{rid.value(), kind.value().kind};
}

support::Result<ItemPosition> ItemPosition::from_argument(const nlohmann::json& json) {
  // The label "usize" is handed to the unsigned reader alongside the JSON value.
  auto value = ipc::unsigned_value<std::uint64_t>(json, "usize");
  if (!value) return std::move(value).error();
  return ItemPosition{value.value()};
}

support::Result<HandlerValue> HandlerValue::from_argument(const nlohmann::json& json) {
  auto text = ipc::ArgumentType<std::string>::convert(json);
  if (!text) return std::move(text).error();
  // The value must first be a string, then parse as a channel value; either failure is returned as
  // is.
  auto id = channels::parse_channel_value(text.value());
  if (!id) return std::move(id).error();
  return HandlerValue{id.value()};
}

support::Result<MenuIcon> MenuIcon::from_argument(const nlohmann::json& json) {
  // Only strings that name a native icon stay as names; any other string or value is read as an
  // image, and that image's own error is replaced by the generic icon message.
  if (json.is_string() && menu_model::is_native_icon_name(json.get<std::string>()))
    return MenuIcon{json.get<std::string>()};
  auto image = image::ImageValue::from_argument(json);
  if (!image) return make_error(std::string(kNoIconForm));
  return MenuIcon{std::move(image).value()};
}

support::Result<PredefinedValue> PredefinedValue::from_argument(const nlohmann::json& json) {
  auto variant = ipc::read_variant(json, menu_model::predefined_names());
  if (!variant) return std::move(variant).error();
  // The variant index is cast straight to Predefined, so predefined_names() must list the names in
  // the enum's order.
  PredefinedValue value{.item = static_cast<Predefined>(variant.value().index)};
  if (value.item != Predefined::about) {
    // Every built-in item other than about must carry no content, so {"Separator": 1} is refused.
    if (auto unit = ipc::expect_no_content(variant.value()); !unit) return std::move(unit).error();
    return value;
  }
  auto content = ipc::expect_content(variant.value(), ipc::VariantForm::newtype);
  if (!content) return std::move(content).error();
  // {"About": null} yields about with no metadata and no icon.
  if (content.value()->is_null()) return value;
  auto about = about_metadata(*content.value(), value.about_icon);
  if (!about) return std::move(about).error();
  value.about = std::move(about).value();
  return value;
}

support::Result<ItemRecord> ItemRecord::from_argument(const nlohmann::json& json) {
  // An array can only be a reference; objects never fall back to it, and scalars fail at once.
  if (json.is_array()) {
    if (auto reference = ItemReference::from_argument(json))
      return ItemRecord{std::move(reference).value()};
  } else if (json.is_object()) {
    // For example, {"text": "A", "checked": true} fails as predefined (no "item") and reads as a
    // check item. {"text": "A"} fails as predefined, check, icon and submenu, and only plain
    // accepts it.
    if (auto record = predefined_record(json)) return ItemRecord{std::move(*record)};
    if (auto record = item_record(json, "CheckMenuItemPayload", "checked", &CheckRecord::checked))
      return ItemRecord{std::move(*record)};
    if (auto record = item_record(json, "IconMenuItemPayload", "icon", &IconRecord::icon))
      return ItemRecord{std::move(*record)};
    if (auto record = submenu_record(json)) return ItemRecord{std::move(*record)};
    if (auto record = plain_record(json)) return ItemRecord{std::move(*record)};
  }
  return make_error(std::string(kNoRecordForm));
}

support::Result<NewOptions> NewOptions::from_argument(const nlohmann::json& json) {
  // Every field is optional, so an empty object gives options with nothing set; finish still
  // reports any field that failed to read.
  ipc::RecordReader reader(json, "NewOptions");
  NewOptions options;
  reader.read("id", options.id);
  reader.read("text", options.text);
  reader.read("enabled", options.enabled);
  reader.read("checked", options.checked);
  reader.read("accelerator", options.accelerator);
  reader.read("item", options.item);
  reader.read("icon", options.icon);
  reader.read("items", options.items);
  return reader.finish(std::move(options));
}

support::Result<PositionArgument> PositionArgument::from_argument(const nlohmann::json& json) {
  using Unit = support::PixelUnit;
  constexpr std::array<std::string_view, 2> kUnits{"Physical", "Logical"};
  auto variant = ipc::read_variant(json, kUnits);
  if (!variant) return std::move(variant).error();
  auto content = ipc::expect_content(variant.value(), ipc::VariantForm::newtype);
  if (!content) return std::move(content).error();
  PositionArgument out;
  // Index 0 is "Physical" because of the order in kUnits. For example, {"Physical": {"x": 10, "y":
  // -4}} becomes a physical point (10.0, -4.0).
  if (variant.value().index == 0) {
    ipc::RecordReader reader(*content.value(), "PhysicalPosition");
    std::optional<std::int32_t> x, y;
    reader.require("x", x);
    reader.require("y", y);
    if (!reader.ok()) return reader.error();
    // Physical coordinates are read as 32-bit integers and widened to double, so fractional pixels
    // are refused there but accepted under "Logical".
    out.position = {Unit::physical, static_cast<double>(*x), static_cast<double>(*y)};
  } else {
    ipc::RecordReader reader(*content.value(), "LogicalPosition");
    std::optional<double> x, y;
    reader.require("x", x);
    reader.require("y", y);
    if (!reader.ok()) return reader.error();
    out.position = {Unit::logical, *x, *y};
  }
  return out;
}

}  // namespace orvel::sets::menu
