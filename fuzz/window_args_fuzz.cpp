// The window and webview commands' arguments, and what the commands choose among monitors. The
// input's first line names a command of either set, the second is its JSON arguments, the third
// (optional) the screen as JSON: {"scale": s, "outer": [x, y, w, h], "inner": [...],
// "webview": [...], "monitors": [[x, y, w, h, scale], ...]} in 32-bit logical pixels, scale
// factors any number or "nan", "inf" or "-inf". Two windows, "main" (titled "Orvel", the caller)
// and "second".
// - A failure names an argument the command reads, or is "window not found" / "webview not
//   found"; the label selects by the reference rule (absent, null or empty: the caller's window;
//   a text: the window or web view of that label; anything else refused).
// - Answers keep their shapes: sizes unsigned and positions signed 32-bit numbers (the pointer's
//   position is two numbers of any kind).
// - A scale factor is answered held within [1/1024, 1024] (1 for NaN), and areas are scaled by the
//   held factor, rounded to the nearest pixel.
// - current_monitor, primary_monitor and monitor_from_point answer the monitor of
//   available_monitors that a reference reading of their rules chooses: the largest overlap
//   (counted exactly in 128 bits), else the nearest, the first listed winning ties; the monitor
//   holding the origin; the monitor holding the point, its fraction dropped.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_call.h"
#include "fakes/fake_window_queries.h"
#include "fakes/fake_windowing.h"
#include "ipc/main_thread.h"
#include "sets/webview/webview_set.h"
#include "sets/window/window_set.h"
#include "shell/window_directory.h"

namespace {

using nlohmann::json;
using orvel::fuzz::check;
namespace ipc = orvel::ipc;
namespace platform = orvel::platform;
namespace support = orvel::support;
namespace window = orvel::sets::window;
using Int = __int128;

std::optional<int> int_of(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(v);
  }
  const auto v = value.get<std::int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return {};
  return static_cast<int>(v);
}

support::LogicalRect rect_of(const json& value, support::LogicalRect fallback) {
  if (!value.is_array() || value.size() < 4) return fallback;
  std::array<int, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto number = int_of(value[i]);
    if (!number) return fallback;
    v[i] = *number;
  }
  return {v[0], v[1], v[2], v[3]};
}

double scale_of(const json& value) {
  if (value.is_number()) return value.get<double>();
  if (value == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (value == "inf") return std::numeric_limits<double>::infinity();
  if (value == "-inf") return -std::numeric_limits<double>::infinity();
  return 1;
}

// The reference reading of the documented scaling.
double reference_scale(double scale) {
  if (std::isnan(scale)) return 1;
  return std::min(std::max(scale, 1.0 / 1024), 1024.0);
}

struct Rect {
  Int x, y, width, height;
};

Rect reference_physical(const support::LogicalRect& rect, double scale) {
  const double held = reference_scale(scale);
  const auto scaled = [&](int value) { return static_cast<Int>(std::llround(value * held)); };
  return {scaled(rect.x), scaled(rect.y), scaled(rect.width), scaled(rect.height)};
}

void set_screen(const json& screen, orvel::fakes::FakeWindowQueries& queries) {
  for (const char* label : {"main", "second"}) {
    auto& native = queries.windows[label];
    if (!screen.is_object()) continue;
    native.scale_factor = scale_of(screen.value("scale", json(1)));
    native.outer = rect_of(screen.value("outer", json()), native.outer);
    native.inner = rect_of(screen.value("inner", json()), native.inner);
    native.webview = rect_of(screen.value("webview", json()), native.webview);
  }
  queries.windows["second"].title = "Second";
  if (!screen.is_object() || !screen.contains("monitors") || !screen["monitors"].is_array()) return;
  for (const json& monitor : screen["monitors"]) {
    const auto area = rect_of(monitor, {});
    const double scale = monitor.is_array() && monitor.size() > 4 ? scale_of(monitor[4]) : 1;
    queries.monitor_list.push_back({std::nullopt, area, area, scale});
  }
}

// The reference's choice among monitors for a window rectangle, in physical pixels.
std::optional<std::size_t> reference_current(const std::vector<Rect>& monitors, const Rect& w) {
  const auto overlap = [](Int a, Int a_length, Int b, Int b_length) {
    return std::max<Int>(0, std::min(a + a_length, b + b_length) - std::max(a, b));
  };
  const auto gap = [](Int a, Int a_length, Int b, Int b_length) {
    return std::max<Int>({0, b - (a + a_length), a - (b + b_length)});
  };
  std::optional<std::size_t> largest;
  Int largest_area = 0;
  std::optional<std::size_t> nearest;
  double nearest_distance = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& m = monitors[i];
    const Int area = overlap(w.x, w.width, m.x, m.width) * overlap(w.y, w.height, m.y, m.height);
    if (area > largest_area) {
      largest = i;
      largest_area = area;
    }
    const double distance = std::hypot(static_cast<double>(gap(w.x, w.width, m.x, m.width)),
                                       static_cast<double>(gap(w.y, w.height, m.y, m.height)));
    if (!nearest || distance < nearest_distance) {
      nearest = i;
      nearest_distance = distance;
    }
  }
  return largest ? largest : nearest;
}

std::int32_t reference_pixel(double coordinate) {
  if (std::isnan(coordinate)) return 0;
  if (coordinate >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (coordinate <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(coordinate);  // drops the fraction towards zero
}

std::optional<std::size_t> reference_at(const std::vector<Rect>& monitors, Int x, Int y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& m = monitors[i];
    if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) return i;
  }
  return std::nullopt;
}

// A physical value within the answer's 32-bit type.
template <class T>
T held(Int value) {
  return static_cast<T>(
      std::clamp<Int>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

bool is_u32(const json& value) {
  return value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX;
}
bool is_i32(const json& value) {
  return value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN &&
         value.get<std::int64_t>() <= INT32_MAX;
}

class Windows final : public platform::WindowLookup {
 public:
  platform::NativeWindow* find_window(std::string_view label) override {
    const auto found = natives_.find(std::string(label));
    return found == natives_.end() ? nullptr : found->second.get();
  }
  void add(const std::string& label) {
    natives_[label] = std::make_unique<orvel::fakes::FakeWindowing::Window>(label);
  }

 private:
  std::map<std::string, std::unique_ptr<orvel::fakes::FakeWindowing::Window>> natives_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = orvel::fuzz::lines_of(orvel::fuzz::text_of(data, size));
  if (lines.size() < 2) return 0;
  const std::string& command = lines[0];
  const ipc::ServiceSet window_set = window::window_set();
  const ipc::ServiceSet webview_set = orvel::sets::webview::webview_set();
  const bool of_webview = webview_set.commands.contains(command);
  if (!of_webview && !window_set.commands.contains(command)) return 0;
  const auto args = orvel::fuzz::json_of(lines[1]);
  if (!args) return 0;

  orvel::fakes::FakeWindowing loop;
  ipc::MainThread main_thread(loop);
  orvel::shell::WindowDirectory directory;
  Windows windows;
  orvel::fakes::FakeWindowQueries queries;
  for (const char* label : {"main", "second"}) {
    directory.add(label, label);
    windows.add(label);
  }
  set_screen(lines.size() > 2 ? orvel::fuzz::json_of(lines[2]).value_or(json()) : json(), queries);
  ipc::Services services;
  services.provide<ipc::MainThread>(&main_thread);
  services.provide<ipc::WindowLabels>(&directory);
  services.provide<platform::WindowLookup>(&windows);
  services.provide<platform::WindowQueries>(&queries);
  const auto caller = std::make_shared<ipc::Caller>(ipc::Caller{"main", "main"});

  const ipc::CommandAnswer answer = orvel::fuzz::call_command(of_webview ? webview_set : window_set,
                                                              command, *args, services, caller);
  const std::string_view not_found = of_webview ? "webview not found" : "window not found";

  // The label rule, as the commands that select a window read it.
  const bool selects = command != "get_all_windows" && command != "get_all_webviews";
  std::optional<std::string> selected = "main";
  bool label_refused = false;
  if (selects && args->is_object() && args->contains("label")) {
    const json& label = (*args)["label"];
    if (label.is_string() && !label.get<std::string>().empty()) {
      const std::string text = label.get<std::string>();
      selected = text == "main" || text == "second" ? std::optional(text) : std::nullopt;
    } else if (!label.is_null() && !label.is_string()) {
      label_refused = true;
    }
  }
  std::optional<double> x, y;
  const bool at_point = command == "monitor_from_point";
  if (at_point && args->is_object()) {
    if (args->contains("x") && (*args)["x"].is_number()) x = (*args)["x"].get<double>();
    if (args->contains("y") && (*args)["y"].is_number()) y = (*args)["y"].get<double>();
  }

  const auto failure = orvel::fuzz::failure_of(answer);
  if (label_refused) {
    check(failure && orvel::fuzz::argument_failure_key(*failure, command) == "label",
          "a label that is not a text is refused", args->dump());
    return 0;
  }
  if (at_point && (!x || !y)) {
    check(failure && orvel::fuzz::argument_failure_key(*failure, command) == (x ? "y" : "x"),
          "a point needs two numbers", failure.value_or(""));
    return 0;
  }
  if (selects && !selected) {
    check(failure == std::string(not_found), "an unknown label selects nothing",
          failure.value_or(""));
    return 0;
  }
  check(!failure, "a readable call succeeds", failure.value_or(""));
  const auto value = orvel::fuzz::json_of(std::get<ipc::JsonAnswer>(answer).text);
  check(value.has_value(), "an answer is JSON");

  auto& native = queries.windows[selected.value_or("main")];
  if (command == "scale_factor") {
    check(*value == reference_scale(native.scale_factor), "a scale factor is answered held",
          value->dump());
  } else if (command == "title") {
    check(*value == native.title, "the label selects the window", args->dump());
  } else if (command.ends_with("_size")) {
    check(is_u32((*value)["width"]) && is_u32((*value)["height"]), "a size is unsigned 32-bit");
  } else if (command == "cursor_position") {
    check((*value)["x"].is_number() && (*value)["y"].is_number(), "the pointer is two numbers");
  } else if (command.ends_with("_position")) {
    check(is_i32((*value)["x"]) && is_i32((*value)["y"]), "a position is signed 32-bit");
  }

  std::vector<Rect> monitors;
  for (const auto& info : queries.monitor_list) {
    monitors.push_back(reference_physical(info.geometry, info.scale_factor));
  }
  std::optional<std::size_t> expected;
  if (command == "current_monitor") {
    expected = reference_current(monitors, reference_physical(native.outer, native.scale_factor));
  } else if (command == "primary_monitor") {
    expected = reference_current(monitors, {0, 0, 1, 1});
  } else if (at_point) {
    expected = reference_at(monitors, reference_pixel(*x), reference_pixel(*y));
  } else {
    return 0;
  }
  const auto listed =
      orvel::fuzz::call_command(window_set, "available_monitors", json::object(), services, caller);
  const auto all = orvel::fuzz::json_of(std::get<ipc::JsonAnswer>(listed).text);
  check(all && all->is_array() && all->size() == monitors.size(), "every monitor is listed");
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    const json expected_shape = {
        {"scaleFactor", reference_scale(queries.monitor_list[i].scale_factor)},
        {"position", {{"x", held<std::int32_t>(m.x)}, {"y", held<std::int32_t>(m.y)}}},
        {"size",
         {{"width", held<std::uint32_t>(m.width)}, {"height", held<std::uint32_t>(m.height)}}}};
    for (const auto& [key, part] : expected_shape.items()) {
      check((*all)[i][key] == part, "a monitor is answered in its held scale", (*all)[i].dump());
    }
  }
  check(*value == (expected ? (*all)[*expected] : json(nullptr)),
        "the monitor is the reference's choice", command + " " + lines.back());
  return 0;
}
