#include "event_bus/recipients.h"

#include <array>
#include <cstdint>

#include "support/enum_table.h"

namespace orvel::event_bus {
namespace {

constexpr std::uint8_t bit(TargetKind kind) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
}

using enum TargetKind;

// For each audience, the listener kinds it reaches besides "Any"; `same_label` when the listener's
// label must equal the emit's.
struct MatchRow {
  Audience audience;
  std::uint8_t kinds;
  bool same_label;
};

constexpr std::array<MatchRow, 7> kMatches{{
    {Audience::everyone,
     bit(any_label) | bit(app) | bit(window) | bit(webview) | bit(webview_window), false},
    {Audience::any_label, bit(any_label) | bit(window) | bit(webview) | bit(webview_window), true},
    {Audience::app, bit(app), false},
    {Audience::window, bit(any_label) | bit(window), true},
    {Audience::webview, bit(any_label) | bit(webview), true},
    {Audience::webview_window, bit(any_label) | bit(webview_window), true},
    {Audience::window_event, bit(window) | bit(webview_window), true},
}};

static_assert(support::rows_in_enum_order(kMatches,
                                          [](const MatchRow& row) { return row.audience; }));
// Only an "AnyLabel" emit reaches listeners of other labelled kinds than its own; the shell's own
// window events never reach "AnyLabel" listeners.
static_assert((kMatches[static_cast<int>(Audience::window_event)].kinds & bit(any_label)) == 0);

}  // namespace

Recipients Recipients::of(const EventTarget& target) {
  switch (target.kind) {
    case TargetKind::any:
      return everyone();
    case TargetKind::any_label:
      return {Audience::any_label, target.label};
    case TargetKind::app:
      return {Audience::app, {}};
    case TargetKind::window:
      return {Audience::window, target.label};
    case TargetKind::webview:
      return {Audience::webview, target.label};
    case TargetKind::webview_window:
      return {Audience::webview_window, target.label};
  }
  return everyone();
}

bool reaches(const Recipients& recipients, const EventTarget& listener) {
  if (listener.kind == TargetKind::any) return true;
  const MatchRow& row = kMatches[static_cast<std::size_t>(recipients.audience)];
  if ((row.kinds & bit(listener.kind)) == 0) return false;
  return !row.same_label || listener.label == recipients.label;
}

}  // namespace orvel::event_bus
