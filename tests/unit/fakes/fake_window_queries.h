#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/window_queries.h"

namespace orvel::fakes {

// Native windows (by label) and monitors as a test sets them; records the maximise requests and
// carries them out at once, as an obliging window manager would.
class FakeWindowQueries final : public platform::WindowQueries {
 public:
  struct Window {
    double scale_factor = 1;
    support::LogicalRect inner{100, 130, 1280, 800};
    support::LogicalRect outer{90, 100, 1300, 840};
    support::LogicalRect webview{0, 0, 1280, 800};
    std::string title = "Orvel";
    platform::Theme theme = platform::Theme::light;
    platform::WindowStates states;
  };

  double scale_factor(platform::NativeWindow& w) override { return at(w).scale_factor; }
  support::LogicalRect inner_rect(platform::NativeWindow& w) override { return at(w).inner; }
  support::LogicalRect outer_rect(platform::NativeWindow& w) override { return at(w).outer; }
  support::LogicalRect webview_rect(platform::NativeWindow& w) override { return at(w).webview; }
  std::string title(platform::NativeWindow& w) override { return at(w).title; }
  platform::Theme theme(platform::NativeWindow& w) override { return at(w).theme; }
  platform::WindowStates states(platform::NativeWindow& w) override { return at(w).states; }
  void set_maximized(platform::NativeWindow& w, bool maximized) override {
    requests.push_back(maximized);
    at(w).states.maximized = maximized;
  }
  std::vector<platform::MonitorInfo> monitors() override { return monitor_list; }
  support::LogicalPoint cursor_position() override { return cursor; }

  Window& at(platform::NativeWindow& w) { return windows[std::string(w.label())]; }

  std::map<std::string, Window> windows;  // by label; made on first use
  std::vector<platform::MonitorInfo> monitor_list;
  support::LogicalPoint cursor;
  std::vector<bool> requests;  // set_maximized, in order
};

}  // namespace orvel::fakes
