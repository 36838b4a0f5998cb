/*
 * Reads and writes the page's event target form, {"kind": ..., "label": ...}, driven by one table.
 * Each table row gives a kind's wire name and whether a label follows it. The table is indexed by
 * the enumerator's value.
 */
#include "event_bus/event_target.h"

#include <array>

#include "ipc/arguments.h"
#include "support/enum_table.h"

namespace orvel::event_bus {
namespace {

struct KindRow {
  TargetKind kind;
  std::string_view name;
  bool label;
};

constexpr std::array<KindRow, 6> kKinds{{
    {TargetKind::any, "Any", false},
    {TargetKind::any_label, "AnyLabel", true},
    {TargetKind::app, "App", false},
    {TargetKind::window, "Window", true},
    {TargetKind::webview, "Webview", true},
    {TargetKind::webview_window, "WebviewWindow", true},
}};

// `row()` indexes the table by the enumerator's value, so row i must hold kind i. This assertion
// enforces that at build time.
static_assert(support::rows_in_enum_order(kKinds, [](const KindRow& row) { return row.kind; }));

constexpr auto kKindNames = support::row_names(kKinds);

const KindRow& row(TargetKind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

}  // namespace

std::string_view kind_name(TargetKind kind) {
  return row(kind).name;
}

bool has_label(TargetKind kind) {
  return row(kind).label;
}

support::Result<EventTarget> EventTarget::from_argument(const nlohmann::json& value) {
  if (!value.is_object())
    return support::make_error(ipc::invalid_type(value, "internally tagged enum EventTarget"));
  const auto kind = value.find("kind");
  if (kind == value.end()) return support::make_error("missing field `kind`");
  if (!kind->is_string())
    return support::make_error(ipc::invalid_type(*kind, "variant identifier"));
  const std::string name = kind->get<std::string>();
  // The kind name must match exactly, including case, so "window" is an unknown variant.
  for (const KindRow& candidate : kKinds) {
    if (candidate.name != name) continue;
    EventTarget target{candidate.kind, {}};
    // For kinds without a label, any "label" member is ignored and the label stays empty.
    if (!candidate.label) return target;
    const auto label = value.find("label");
    if (label == value.end()) return support::make_error("missing field `label`");
    auto text = ipc::ArgumentType<std::string>::convert(*label);
    if (!text) return std::move(text).error();
    target.label = std::move(text).value();
    return target;
  }
  return support::make_error(ipc::unknown_variant(name, kKindNames));
}

std::string EventTarget::to_json() const {
  std::string out = "{\"kind\":\"" + std::string(kind_name(kind)) + "\"";
  // `dump` quotes and escapes the label. For example, Window "main" becomes
  // {"kind":"Window","label":"main"}.
  if (has_label(kind)) out += ",\"label\":" + nlohmann::json(label).dump();
  return out + "}";
}

}  // namespace orvel::event_bus
