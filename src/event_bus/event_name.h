#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/arguments.h"
#include "support/result.h"

namespace orvel::event_bus {

// The detail of the argument failure for a name from the page that breaks the rule.
inline constexpr std::string_view kEventNameRefusal =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
// The failure of an emit whose name breaks the rule, followed by the name.
inline constexpr std::string_view kIllegalEventName =
    "only alphanumeric, '-', '/', ':', '_' permitted for event names: ";

// A letter or digit of any script, as Unicode classifies alphabetic and numeric characters.
[[nodiscard]] bool is_alphanumeric(char32_t c);

// Every character alphanumeric or one of "-", "/", ":", "_"; the empty name passes. The rule also
// lets a name stand inside single quotes in a script without escaping.
[[nodiscard]] bool is_valid_event_name(std::string_view name);

// An event name from the page, checked while the command reads its arguments.
class EventName {
 public:
  static support::Result<EventName> from_argument(const nlohmann::json& value);

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  explicit EventName(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace orvel::event_bus
