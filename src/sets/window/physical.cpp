#include "sets/window/physical.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvel::sets::window {
namespace {

std::int64_t scaled(int value, double scale) {
  return std::llround(static_cast<double>(value) * scale);
}

template <class T>
T clamped(std::int64_t value) {
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
}

std::int64_t overlap(std::int64_t a, std::int64_t a_length, std::int64_t b, std::int64_t b_length) {
  return std::max<std::int64_t>(0, std::min(a + a_length, b + b_length) - std::max(a, b));
}

// How far apart two spans are along one axis; 0 when they touch or overlap.
std::int64_t gap(std::int64_t a, std::int64_t a_length, std::int64_t b, std::int64_t b_length) {
  return std::max<std::int64_t>({0, b - (a + a_length), a - (b + b_length)});
}

}  // namespace

PhysicalRect to_physical(const platform::LogicalRect& rect, double scale) {
  return {scaled(rect.x, scale), scaled(rect.y, scale), scaled(rect.width, scale),
          scaled(rect.height, scale)};
}

PhysicalMonitor to_physical(const platform::MonitorInfo& monitor) {
  return {monitor.name, to_physical(monitor.geometry, monitor.scale_factor),
          to_physical(monitor.workarea, monitor.scale_factor), monitor.scale_factor};
}

std::optional<std::size_t> current_monitor(std::span<const PhysicalMonitor> monitors,
                                           const PhysicalRect& window) {
  std::optional<std::size_t> largest;
  std::int64_t largest_area = 0;
  std::optional<std::size_t> nearest;
  double nearest_distance = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const PhysicalRect& m = monitors[i].area;
    const std::int64_t area = overlap(window.x, window.width, m.x, m.width) *
                              overlap(window.y, window.height, m.y, m.height);
    if (area > largest_area) {
      largest = i;
      largest_area = area;
    }
    const double distance =
        std::hypot(static_cast<double>(gap(window.x, window.width, m.x, m.width)),
                   static_cast<double>(gap(window.y, window.height, m.y, m.height)));
    if (!nearest || distance < nearest_distance) {
      nearest = i;
      nearest_distance = distance;
    }
  }
  return largest ? largest : nearest;
}

std::optional<std::size_t> primary_monitor(std::span<const PhysicalMonitor> monitors) {
  return current_monitor(monitors, PhysicalRect{0, 0, 1, 1});
}

std::optional<std::size_t> monitor_at(std::span<const PhysicalMonitor> monitors, std::int32_t x,
                                      std::int32_t y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const PhysicalRect& m = monitors[i].area;
    if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) return i;
  }
  return std::nullopt;
}

std::int32_t whole_pixel(double coordinate) {
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(coordinate)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(coordinate), low, high));
}

nlohmann::json size_json(const PhysicalRect& rect) {
  return {{"width", clamped<std::uint32_t>(rect.width)},
          {"height", clamped<std::uint32_t>(rect.height)}};
}

nlohmann::json position_json(const PhysicalRect& rect) {
  return {{"x", clamped<std::int32_t>(rect.x)}, {"y", clamped<std::int32_t>(rect.y)}};
}

nlohmann::json monitor_json(const PhysicalMonitor& monitor) {
  return {
      {"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
      {"size", size_json(monitor.area)},
      {"position", position_json(monitor.area)},
      {"workArea",
       {{"position", position_json(monitor.work_area)}, {"size", size_json(monitor.work_area)}}},
      {"scaleFactor", monitor.scale_factor}};
}

}  // namespace orvel::sets::window
