#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dialogs.h"
#include "support/enum_table.h"
#include "support/result.h"

// The message box: its "kind" and "buttons" arguments, the buttons they give, and the answer for
// what the user did.
namespace orvel::sets::dialog {

// The "kind" argument: a string compared in lower case; "error" and "warning" choose those icons
// and any other text the information icon.
struct MessageKindArgument {
  platform::MessageKind kind = platform::MessageKind::info;
  static support::Result<MessageKindArgument> from_argument(const nlohmann::json& value);
};

enum class Layout {
  ok,
  ok_cancel,
  yes_no,
  yes_no_cancel,
  ok_custom,
  ok_cancel_custom,
  yes_no_cancel_custom,
};

// Button ids as the system's message box reports them; custom buttons have ids of their own.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// One button of a layout: a common button answering `word`, or the custom button showing (and
// answering) label number `label`.
struct ButtonRow {
  int id;
  std::string_view word;  // the common button's answer; empty for a custom button
  int label;              // -1 for a common button
};

// How the page writes a layout: a bare name, a name with one label, or a name with a list of
// labels.
enum class LayoutForm { name, one_label, label_list };

struct LayoutRow {
  Layout layout;
  std::string_view name;
  LayoutForm form;
  std::size_t labels;
  std::array<ButtonRow, 3> buttons;
  std::size_t button_count;
  // The answer when no button closed the dialog: the label with this number, or -1 for "Cancel".
  int dismissed_label;
};

// clang-format off
inline constexpr std::array<LayoutRow, 7> kLayouts = {{
    // layout                        name                 form                    labels  buttons (id, answer, label)                                                 count dismissed
    {Layout::ok,                   "Ok",                LayoutForm::name,       0, {{{kIdOk, "Ok", -1}, {}, {}}},                                                   1,    -1},
    {Layout::ok_cancel,            "OkCancel",          LayoutForm::name,       0, {{{kIdOk, "Ok", -1}, {kIdCancel, "Cancel", -1}, {}}},                            2,    -1},
    {Layout::yes_no,               "YesNo",             LayoutForm::name,       0, {{{kIdYes, "Yes", -1}, {kIdNo, "No", -1}, {}}},                                  2,    -1},
    {Layout::yes_no_cancel,        "YesNoCancel",       LayoutForm::name,       0, {{{kIdYes, "Yes", -1}, {kIdNo, "No", -1}, {kIdCancel, "Cancel", -1}}},           3,    -1},
    {Layout::ok_custom,            "OkCustom",          LayoutForm::one_label,  1, {{{1000, "", 0}, {}, {}}},                                                        1,    -1},
    {Layout::ok_cancel_custom,     "OkCancelCustom",    LayoutForm::label_list, 2, {{{1000, "", 0}, {1001, "", 1}, {}}},                                             2,     1},
    {Layout::yes_no_cancel_custom, "YesNoCancelCustom", LayoutForm::label_list, 3, {{{1004, "", 0}, {1008, "", 1}, {1001, "", 2}}},                                  3,     2},
}};
// clang-format on

static_assert(support::rows_in_enum_order(kLayouts,
                                          [](const LayoutRow& row) { return row.layout; }));

namespace detail {
constexpr bool layouts_are_consistent() {
  for (const LayoutRow& row : kLayouts) {
    if ((row.form == LayoutForm::name) != (row.labels == 0)) return false;
    if (row.form == LayoutForm::one_label && row.labels != 1) return false;
    if (row.dismissed_label >= static_cast<int>(row.labels)) return false;
    // A layout shows either common buttons or custom ones, never both.
    for (std::size_t b = 0; b < row.button_count; ++b) {
      const ButtonRow& button = row.buttons[b];
      if ((button.label >= 0) != (row.labels > 0)) return false;
      if (button.label >= static_cast<int>(row.labels)) return false;
      if ((button.label < 0) == button.word.empty()) return false;
    }
  }
  return true;
}
}  // namespace detail
static_assert(detail::layouts_are_consistent(), "a layout row contradicts itself");
static_assert(kLayouts[0].name == "Ok" && kLayouts[6].name == "YesNoCancelCustom");

// The "buttons" argument.
struct ButtonLayout {
  Layout layout = Layout::ok;
  std::vector<std::string> labels;  // those of a custom layout, in order
  friend bool operator==(const ButtonLayout&, const ButtonLayout&) = default;
  static support::Result<ButtonLayout> from_argument(const nlohmann::json& value);
};

// The buttons of the dialog, left to right.
[[nodiscard]] std::vector<platform::MessageButton> buttons_of(const ButtonLayout& layout);

// What the page is answered: the pressed button's word or label, or, when no button of the layout
// closed the dialog (Escape, close box, not shown), "Cancel" or the layout's cancel label.
[[nodiscard]] std::string answer_of(const ButtonLayout& layout, std::optional<int> pressed);

}  // namespace orvel::sets::dialog
