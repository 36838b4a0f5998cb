#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace orvel::event_bus {

// What an emit is meant for, and what a listener wants to hear.
enum class TargetKind { any, any_label, app, window, webview, webview_window };

struct EventTarget {
  TargetKind kind = TargetKind::any;
  std::string label;  // for the kinds that carry one; empty otherwise

  static EventTarget any() { return {}; }
  static EventTarget any_label(std::string label) {
    return {TargetKind::any_label, std::move(label)};
  }

  // {"kind": ..., "label": ...} as the page sends it; other keys are ignored. Fails with the JSON
  // reader's words: "missing field `kind`", "unknown variant `x`, expected one of ...",
  // "missing field `label`", "invalid type: ...".
  static support::Result<EventTarget> from_argument(const nlohmann::json& value);

  // The JSON text, "kind" first, then "label" for the kinds that carry one.
  [[nodiscard]] std::string to_json() const;

  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// The name of the kind in the JSON form ("Any", "AnyLabel", ...).
[[nodiscard]] std::string_view kind_name(TargetKind kind);
[[nodiscard]] bool has_label(TargetKind kind);

}  // namespace orvel::event_bus
