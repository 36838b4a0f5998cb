#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/windowing.h"

namespace orvel::shell {

// What a web view does when the process that ran its page ends: it loads its front end again,
// unless the process ended too often in a short time; then a local page explains and offers a
// reload, so that a page that keeps ending its process is not loaded again and again.
class WebProcessRestarts {
 public:
  using Clock = std::chrono::steady_clock;
  // This many ends within one period show the explanation.
  static constexpr std::size_t kEndsToExplain = 3;
  static constexpr Clock::duration kPeriod = std::chrono::minutes(1);

  enum class Next { load_front_end, explain, nothing };

  // Records an end at `now`. When the document that ended was the explanation page itself,
  // nothing more is loaded: a process that cannot even show that page would only end again.
  [[nodiscard]] Next ended(Clock::time_point now, bool explanation_ended);

 private:
  std::deque<Clock::time_point> ends_;  // within the last period, oldest first
};

// The explanation page as a "data:" address: a document of no origin, so that it has none of the
// front end's rights. Its one link loads `front_end_url`.
[[nodiscard]] std::string explanation_page_url(std::string_view front_end_url);

// The one line written on standard error for an end of the web process of `webview_label`.
[[nodiscard]] std::string web_process_end_line(std::string_view webview_label,
                                               platform::WebProcessEnd reason,
                                               WebProcessRestarts::Next next);

}  // namespace orvel::shell
