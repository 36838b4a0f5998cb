/*
 * Reads the message box's "kind" and "buttons" arguments and maps a button layout to the
 * platform's buttons and to the page's answer. Each of ButtonLayout::from_argument, buttons_of and
 * answer_of looks up the same kLayouts row by the layout's enum value. That works because the
 * table's rows are asserted to be in enum order.
 */
#include "sets/dialog/message_dialog.h"

#include "ipc/arguments.h"
#include "ipc/variant_reader.h"
#include "support/ascii.h"
#include "support/enum_table.h"

namespace orvel::sets::dialog {
namespace {

// The names are in table order, so a variant's index is also its row in kLayouts.
constexpr auto kLayoutNames = support::row_names(kLayouts);

// The type the reader names when a list of labels has the wrong length.
std::string tuple_name(const LayoutRow& row) {
  return "tuple variant ButtonLayout::" + std::string(row.name) + " with " +
         std::to_string(row.labels) + " elements";
}

support::Result<std::vector<std::string>> read_labels(const LayoutRow& row,
                                                      const ipc::Variant& variant) {
  // A one-label layout takes its content as a plain string; a label-list layout takes an array.
  const bool one = row.form == LayoutForm::one_label;
  auto held =
      ipc::expect_content(variant, one ? ipc::VariantForm::newtype : ipc::VariantForm::tuple);
  if (!held) return std::move(held).error();
  const nlohmann::json* content = held.value();
  if (one) {
    auto label = ipc::ArgumentType<std::string>::convert(*content);
    if (!label) return std::move(label).error();
    return std::vector<std::string>{std::move(label).value()};
  }
  if (!content->is_array()) {
    return support::make_error(ipc::invalid_type(*content, "tuple variant"));
  }
  // An empty array is reported as a unit value, not as a wrong length.
  if (content->empty()) {
    return support::make_error("invalid type: unit value, expected tuple variant ButtonLayout::" +
                               std::string(row.name));
  }
  std::vector<std::string> labels;
  for (const nlohmann::json& element : *content) {
    // Reading stops at the first surplus element but reports the full size; OkCancelCustom with
    // ["a","b","c"] fails with "invalid length 3, expected fewer elements in array".
    if (labels.size() == row.labels) {
      return support::make_error("invalid length " + std::to_string(content->size()) +
                                 ", expected fewer elements in array");
    }
    auto label = ipc::ArgumentType<std::string>::convert(element);
    if (!label) return std::move(label).error();
    labels.push_back(std::move(label).value());
  }
  // YesNoCancelCustom with ["a"] fails with "invalid length 1, expected tuple variant
  // ButtonLayout::YesNoCancelCustom with 3 elements".
  if (labels.size() < row.labels) {
    return support::make_error("invalid length " + std::to_string(labels.size()) + ", expected " +
                               tuple_name(row));
  }
  return labels;
}

}  // namespace

support::Result<MessageKindArgument> MessageKindArgument::from_argument(
    const nlohmann::json& value) {
  auto text = ipc::ArgumentType<std::string>::convert(value);
  if (!text) return std::move(text).error();
  // "ERROR" and "Error" both choose the error icon; a non-string fails, and any other string gives
  // info.
  const std::string lower = support::to_ascii_lower(text.value());
  if (lower == "error") return MessageKindArgument{platform::MessageKind::error};
  if (lower == "warning") return MessageKindArgument{platform::MessageKind::warning};
  return MessageKindArgument{platform::MessageKind::info};
}

support::Result<ButtonLayout> ButtonLayout::from_argument(const nlohmann::json& value) {
  auto variant = ipc::read_variant(value, kLayoutNames);
  if (!variant) return std::move(variant).error();
  const LayoutRow& row = kLayouts[variant->index];
  // A bare-name layout rejects any content but null.
  if (row.form == LayoutForm::name) {
    if (auto empty = ipc::expect_no_content(variant.value()); !empty)
      return std::move(empty).error();
    return ButtonLayout{.layout = row.layout};
  }
  auto labels = read_labels(row, variant.value());
  if (!labels) return std::move(labels).error();
  return ButtonLayout{.layout = row.layout, .labels = std::move(labels).value()};
}

std::vector<platform::MessageButton> buttons_of(const ButtonLayout& layout) {
  const LayoutRow& row = kLayouts[static_cast<std::size_t>(layout.layout)];
  std::vector<platform::MessageButton> buttons;
  for (std::size_t i = 0; i < row.button_count; ++i) {
    const ButtonRow& button = row.buttons[i];
    platform::MessageButton out{.id = button.id};
    // from_argument always stores exactly row.labels labels, so this index is in range for a
    // layout read that way.
    if (button.label >= 0) {
      out.label = layout.labels.at(static_cast<std::size_t>(button.label));
    } else if (button.id == kIdOk) {
      out.common = platform::CommonButton::ok;
    } else if (button.id == kIdCancel) {
      out.common = platform::CommonButton::cancel;
    } else if (button.id == kIdYes) {
      out.common = platform::CommonButton::yes;
    } else {
      out.common = platform::CommonButton::no;
    }
    buttons.push_back(std::move(out));
  }
  return buttons;
}

std::string answer_of(const ButtonLayout& layout, std::optional<int> pressed) {
  const LayoutRow& row = kLayouts[static_cast<std::size_t>(layout.layout)];
  if (pressed) {
    for (std::size_t i = 0; i < row.button_count; ++i) {
      const ButtonRow& button = row.buttons[i];
      // A pressed id that is not one of this layout's buttons falls through to the dismissal
      // answer.
      if (button.id != *pressed) continue;
      if (button.label < 0) return std::string(button.word);
      return layout.labels.at(static_cast<std::size_t>(button.label));
    }
  }
  // OkCancelCustom has dismissed_label 1 and so answers its second label; the common layouts all
  // answer "Cancel".
  if (row.dismissed_label < 0) return "Cancel";
  return layout.labels.at(static_cast<std::size_t>(row.dismissed_label));
}

}  // namespace orvel::sets::dialog
