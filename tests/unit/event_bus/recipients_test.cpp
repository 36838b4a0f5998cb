/*
 * Checks, for each kind of emit, which listener targets reaches() accepts. It uses a fixed set of
 * fourteen targets: Any, App, and each of the four labelled kinds with "main", "Main" and "other".
 * reached_by turns a Recipients into the set of target names it reaches, and one table compares
 * those sets with the expected ones.
 */
#include "event_bus/recipients.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvel::event_bus {
namespace {

// Every listener target of the test: each kind with the label "main", the labelled kinds also
// with "Main" (labels compare byte for byte) and with "other".
std::vector<std::pair<std::string, EventTarget>> listeners() {
  std::vector<std::pair<std::string, EventTarget>> out = {{"Any", EventTarget::any()},
                                                          {"App", {TargetKind::app, ""}}};
  const std::pair<std::string, TargetKind> labelled[] = {
      {"AnyLabel", TargetKind::any_label},
      {"Window", TargetKind::window},
      {"Webview", TargetKind::webview},
      {"WebviewWindow", TargetKind::webview_window}};
  for (const auto& [name, kind] : labelled) {
    // "Main" differs from "main" only in case, so it must never be reached by an emit aimed at
    // "main".
    for (const char* label : {"main", "Main", "other"})
      out.push_back({name + " " + label, {kind, label}});
  }
  return out;
}

std::set<std::string> reached_by(const Recipients& recipients) {
  std::set<std::string> out;
  for (const auto& [name, target] : listeners()) {
    if (reaches(recipients, target)) out.insert(name);
  }
  return out;
}

TEST(Recipients, WhichListenersEachEmitReaches) {
  std::set<std::string> every;
  for (const auto& [name, target] : listeners()) every.insert(name);
  // In this table, a window event of "main" reaches Window and WebviewWindow listeners but not
  // AnyLabel ones. App targets are reached only by Any and App, and an unknown label reaches only
  // Any.
  const struct {
    std::string emit;
    Recipients recipients;
    std::set<std::string> reached;
  } cases[] = {
      {"emit", Recipients::everyone(), every},
      {"to Any", Recipients::of(EventTarget::any()), every},
      {"to AnyLabel main",
       Recipients::of(EventTarget::any_label("main")),
       {"Any", "AnyLabel main", "Window main", "Webview main", "WebviewWindow main"}},
      {"to Window main",
       Recipients::of({TargetKind::window, "main"}),
       {"Any", "AnyLabel main", "Window main"}},
      {"to Webview main",
       Recipients::of({TargetKind::webview, "main"}),
       {"Any", "AnyLabel main", "Webview main"}},
      {"to WebviewWindow main",
       Recipients::of({TargetKind::webview_window, "main"}),
       {"Any", "AnyLabel main", "WebviewWindow main"}},
      {"to App", Recipients::of({TargetKind::app, ""}), {"Any", "App"}},
      {"window event of main",
       Recipients::window_event("main"),
       {"Any", "Window main", "WebviewWindow main"}},
      {"to Window x", Recipients::of({TargetKind::window, "x"}), {"Any"}},
  };
  for (const auto& c : cases) EXPECT_EQ(reached_by(c.recipients), c.reached) << c.emit;
}

}  // namespace
}  // namespace orvel::event_bus
