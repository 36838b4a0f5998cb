#pragma once

#include <string>

#include "event_bus/event_target.h"

namespace orvel::event_bus {

// Whom one emit addresses: everyone (a plain emit, or an emit to "Any"), a target of the page's
// emit_to, or the window shell's own events of one window.
enum class Audience {
  everyone,
  any_label,
  app,
  window,
  webview,
  webview_window,
  window_event,
};

struct Recipients {
  Audience audience = Audience::everyone;
  std::string label;  // for every audience but everyone and app

  static Recipients everyone() { return {}; }
  static Recipients of(const EventTarget& target);
  static Recipients window_event(std::string label) {
    return {Audience::window_event, std::move(label)};
  }
};

// Whether an emit to `recipients` reaches a listener registered with `listener` as its target.
// Labels are compared byte for byte.
[[nodiscard]] bool reaches(const Recipients& recipients, const EventTarget& listener);

}  // namespace orvel::event_bus
