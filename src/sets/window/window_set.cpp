/*
 * Builds the "window" service set. Each command picks a window from "label" (or the caller's
 * window), asks the main thread about that native window through read_window, and answers with
 * JSON. Most commands go through reading, which wraps a Read function into an asynchronous
 * command; reading_state narrows it to one WindowStates flag chosen by member pointer. Window
 * geometry is converted to physical pixels with the window's own scale factor, and each monitor
 * with its own. internal_toggle_maximize chains several main-thread questions and one change.
 */
#include "sets/window/window_set.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "embedded_text.h"
#include "ipc/window_labels.h"
#include "sets/window/native_call.h"
#include "sets/window/physical.h"

namespace orvel::sets::window {
namespace {

using Answer = std::optional<ipc::CommandAnswer>;
using platform::NativeWindow;
using platform::WindowQueries;
using Read = std::function<nlohmann::json(NativeWindow&, WindowQueries&)>;

// Runs inside a main-thread question, so the monitors and any window geometry read in that same
// question describe one moment.
std::vector<PhysicalMonitor> physical_monitors(WindowQueries& queries) {
  std::vector<PhysicalMonitor> monitors;
  for (const auto& monitor : queries.monitors()) monitors.push_back(to_physical(monitor));
  return monitors;
}

nlohmann::json monitor_or_null(const std::vector<PhysicalMonitor>& monitors,
                               std::optional<std::size_t> index) {
  // The index must point into the vector it is given; each caller builds that vector just before
  // choosing the index.
  return index ? monitor_json(monitors[*index]) : nlohmann::json(nullptr);
}

support::PhysicalRect physical_inner(NativeWindow& window, WindowQueries& queries) {
  return support::to_physical(queries.inner_rect(window), queries.scale_factor(window));
}

support::PhysicalRect physical_outer(NativeWindow& window, WindowQueries& queries) {
  return support::to_physical(queries.outer_rect(window), queries.scale_factor(window));
}

// A command that selects the window by "label" and answers what `read` finds in it.
ipc::Command reading(Read read) {
  // The label is resolved on the worker before the main-thread question, so an unknown label fails
  // there. A window closed in between fails with the same "window not found" from read_window.
  return {ipc::Execution::async, [read = std::move(read)](ipc::CommandContext& call) -> Answer {
            const std::string label = select_window(call, read_label(call));
            return ipc::answer_json(read_window(call, label, kWindowNotFound, read));
          }};
}

ipc::Command reading_state(bool platform::WindowStates::*state) {
  return reading([state](NativeWindow& window, WindowQueries& queries) {
    // The member pointer picks one flag from the window's states; for example,
    // &WindowStates::focused answers queries.states(window).focused.
    return nlohmann::json(queries.states(window).*state);
  });
}

Answer get_all_windows(ipc::CommandContext& call) {
  return ipc::answer_json(call.services().get<ipc::WindowLabels>().windows());
}

Answer monitor_from_point(ipc::CommandContext& call) {
  const auto label = read_label(call);
  // support::whole_pixel turns the coordinates into 32-bit pixels. They are then compared with
  // physical monitor areas without applying any scale factor.
  const std::int32_t x = support::whole_pixel(call.args().required<double>("x"));
  const std::int32_t y = support::whole_pixel(call.args().required<double>("y"));
  // The answer depends on the monitors alone, but the selected window must still exist, or the
  // command fails with "window not found".
  const std::string window = select_window(call, label);
  return ipc::answer_json(
      read_window(call, window, kWindowNotFound, [x, y](NativeWindow&, WindowQueries& queries) {
        const auto monitors = physical_monitors(queries);
        return monitor_or_null(monitors, monitor_at(monitors, x, y));
      }));
}

// Restores a maximised window and maximises any other that may be; a window the user may not
// resize stays as it is. Each question and the change are requests of their own to the main loop.
Answer internal_toggle_maximize(ipc::CommandContext& call) {
  const std::string label = select_window(call, read_label(call));
  // Each call is a separate main-thread question, so the window may change between the checks and
  // the change that follows.
  auto state = [&](bool platform::WindowStates::*which) {
    return read_window(call, label, kWindowNotFound,
                       [which](NativeWindow& window, WindowQueries& queries) {
                         return queries.states(window).*which;
                       });
  };
  auto set_maximized = [&](bool maximized) {
    (void)read_window(call, label, kWindowNotFound,
                      [maximized](NativeWindow& window, WindowQueries& queries) {
                        queries.set_maximized(window, maximized);
                        // The result is dropped. Returning true only gives read_window a value
                        // that tells a present window from a gone one.
                        return true;
                      });
  };
  // A window that is not resizable answers null and is left unchanged.
  if (!state(&platform::WindowStates::resizable)) return ipc::answer_json(nullptr);
  // Example: a resizable, maximised window is restored. A resizable, unmaximised, maximisable
  // window is maximised. A resizable window that is neither is left alone.
  if (state(&platform::WindowStates::maximized)) {
    set_maximized(false);
  } else if (state(&platform::WindowStates::maximizable)) {
    set_maximized(true);
  }
  return ipc::answer_json(nullptr);
}

}  // namespace

ipc::ServiceSet window_set() {
  using platform::WindowStates;
  ipc::ServiceSet set{.name = "window",
                      .commands = {},
                      .page_script = std::string(embedded::service_sets_drag_region_js)};
  auto& c = set.commands;
  c["get_all_windows"] = {ipc::Execution::async, &get_all_windows};
  c["title"] =
      reading([](NativeWindow& w, WindowQueries& q) { return nlohmann::json(q.title(w)); });
  c["theme"] = reading([](NativeWindow& w, WindowQueries& q) {
    // Any theme other than dark answers "light".
    return nlohmann::json(q.theme(w) == platform::Theme::dark ? "dark" : "light");
  });
  c["scale_factor"] = reading([](NativeWindow& w, WindowQueries& q) {
    // The factor is passed through held_scale_factor, the same form in which monitor records
    // answer theirs.
    return nlohmann::json(support::held_scale_factor(q.scale_factor(w)));
  });
  c["inner_size"] = reading([](NativeWindow& w, WindowQueries& q) {
    return support::size_json(support::size_of(physical_inner(w, q)));
  });
  c["outer_size"] = reading([](NativeWindow& w, WindowQueries& q) {
    return support::size_json(support::size_of(physical_outer(w, q)));
  });
  c["inner_position"] = reading([](NativeWindow& w, WindowQueries& q) {
    return support::position_json(support::position_of(physical_inner(w, q)));
  });
  c["outer_position"] = reading([](NativeWindow& w, WindowQueries& q) {
    return support::position_json(support::position_of(physical_outer(w, q)));
  });
  c["cursor_position"] = reading([](NativeWindow& w, WindowQueries& q) {
    // The cursor position is converted with the selected window's scale factor, not that of the
    // monitor under the cursor.
    return support::point_json(support::to_physical(q.cursor_position(), q.scale_factor(w)));
  });
  c["current_monitor"] = reading([](NativeWindow& w, WindowQueries& q) {
    const auto monitors = physical_monitors(q);
    // The outer rectangle, frame included, decides which monitor the window is on.
    return monitor_or_null(monitors, current_monitor(monitors, physical_outer(w, q)));
  });
  // This command and available_monitors ignore the window, yet the selected one must still exist
  // for them to answer.
  c["primary_monitor"] = reading([](NativeWindow&, WindowQueries& q) {
    const auto monitors = physical_monitors(q);
    return monitor_or_null(monitors, primary_monitor(monitors));
  });
  c["available_monitors"] = reading([](NativeWindow&, WindowQueries& q) {
    auto list = nlohmann::json::array();
    for (const auto& monitor : physical_monitors(q)) list.push_back(monitor_json(monitor));
    return list;
  });
  c["monitor_from_point"] = {ipc::Execution::async, &monitor_from_point};
  c["is_fullscreen"] = reading_state(&WindowStates::fullscreen);
  c["is_maximized"] = reading_state(&WindowStates::maximized);
  c["is_minimized"] = reading_state(&WindowStates::minimized);
  c["is_focused"] = reading_state(&WindowStates::focused);
  c["is_decorated"] = reading_state(&WindowStates::decorated);
  c["is_resizable"] = reading_state(&WindowStates::resizable);
  c["is_maximizable"] = reading_state(&WindowStates::maximizable);
  c["is_minimizable"] = reading_state(&WindowStates::minimizable);
  c["is_closable"] = reading_state(&WindowStates::closable);
  c["is_visible"] = reading_state(&WindowStates::visible);
  c["is_enabled"] = reading_state(&WindowStates::enabled);
  c["is_always_on_top"] = reading_state(&WindowStates::always_on_top);
  c["internal_toggle_maximize"] = {ipc::Execution::async, &internal_toggle_maximize};
  // "activity_name" and "scene_identifier" belong to other platforms: they stay unanswered.
  return set;
}

}  // namespace orvel::sets::window
