/*
 * Converts monitors to physical pixels and chooses among them. current_monitor scores each monitor
 * by the area it shares with a window and by its distance from it, and prefers shared area.
 * primary_monitor reuses it with a one-pixel rectangle at the origin, and monitor_at tests a
 * single pixel against half-open bounds.
 */
#include "sets/window/physical.h"

#include <algorithm>
#include <cmath>

namespace orvel::sets::window {
namespace {

// The sums below take members of areas made by support::to_physical, which stay within ±2^41.
std::int64_t overlap(std::int64_t a, std::int64_t a_length, std::int64_t b, std::int64_t b_length) {
  // Example: spans 0+100 and 50+150 give min(100, 200) − max(0, 50) = 50. Spans 0+10 and 20+10
  // give 10 − 20 = −10, which is clamped to 0.
  return std::max<std::int64_t>(0, std::min(a + a_length, b + b_length) - std::max(a, b));
}

// An area as a 128-bit number: two overlaps of more than 2^32 pixels, which 32-bit coordinates
// times a scale factor reach, multiply beyond 64 bits. Compared as (high, low).
struct Area {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend auto operator<=>(const Area&, const Area&) = default;
};

Area area_of(std::int64_t width, std::int64_t height) {
  const auto a = static_cast<std::uint64_t>(width);
  const auto b = static_cast<std::uint64_t>(height);
  constexpr std::uint64_t kLow32 = 0xffff'ffff;
  // Multiplies in 32-bit halves. Each partial product fits in 64 bits, and middle cannot overflow,
  // since at most it holds (2^32−1)^2 + 2(2^32−1) = 2^64−1. Its upper half carries into high. Both
  // arguments come from overlap, which never returns a negative value, so the casts keep their
  // values.
  const std::uint64_t low_low = (a & kLow32) * (b & kLow32);
  const std::uint64_t high_low = (a >> 32) * (b & kLow32);
  const std::uint64_t low_high = (a & kLow32) * (b >> 32);
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLow32) + low_high;
  return {(a >> 32) * (b >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & kLow32)};
}

// How far apart two spans are along one axis; 0 when they touch or overlap.
std::int64_t gap(std::int64_t a, std::int64_t a_length, std::int64_t b, std::int64_t b_length) {
  // Example: a = 0 with length 10 and b = 15 with length 5 give max(0, 5, −20) = 5. Overlapping
  // spans make both differences negative and give 0.
  return std::max<std::int64_t>({0, b - (a + a_length), a - (b + b_length)});
}

}  // namespace

PhysicalMonitor to_physical(const platform::MonitorInfo& monitor) {
  return {monitor.name, support::to_physical(monitor.geometry, monitor.scale_factor),
          support::to_physical(monitor.workarea, monitor.scale_factor),
          support::held_scale_factor(monitor.scale_factor)};
}

std::optional<std::size_t> current_monitor(std::span<const PhysicalMonitor> monitors,
                                           const support::PhysicalRect& window) {
  std::optional<std::size_t> largest;
  // Starts at zero, and only a strictly larger area replaces it. A monitor sharing no pixel
  // therefore never becomes largest, and the first of equal areas wins.
  Area largest_area;
  std::optional<std::size_t> nearest;
  double nearest_distance = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const support::PhysicalRect& m = monitors[i].area;
    const Area area = area_of(overlap(window.x, window.width, m.x, m.width),
                              overlap(window.y, window.height, m.y, m.height));
    if (area > largest_area) {
      largest = i;
      largest_area = area;
    }
    // The distance between nearest edges: gaps of 3 and 4 give 5. It is 0 for touching or
    // overlapping monitors.
    const double distance =
        std::hypot(static_cast<double>(gap(window.x, window.width, m.x, m.width)),
                   static_cast<double>(gap(window.y, window.height, m.y, m.height)));
    if (!nearest || distance < nearest_distance) {
      nearest = i;
      nearest_distance = distance;
    }
  }
  // nearest is set on the first pass, so the result is empty only for an empty list.
  return largest ? largest : nearest;
}

std::optional<std::size_t> primary_monitor(std::span<const PhysicalMonitor> monitors) {
  // The 1×1 rectangle at (0, 0) overlaps whichever monitor covers the origin pixel; failing that,
  // the nearest monitor is chosen.
  return current_monitor(monitors, support::PhysicalRect{0, 0, 1, 1});
}

std::optional<std::size_t> monitor_at(std::span<const PhysicalMonitor> monitors, std::int32_t x,
                                      std::int32_t y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const support::PhysicalRect& m = monitors[i].area;
    // The right and bottom edges are excluded, so a pixel on a shared border belongs to the
    // monitor to its right or below.
    if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) return i;
  }
  return std::nullopt;
}

nlohmann::json monitor_json(const PhysicalMonitor& monitor) {
  // A monitor without a name answers null. Position and size come from the full area, and the work
  // area is nested under "workArea".
  return {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
          {"size", support::size_json(support::size_of(monitor.area))},
          {"position", support::position_json(support::position_of(monitor.area))},
          {"workArea",
           {{"position", support::position_json(support::position_of(monitor.work_area))},
            {"size", support::size_json(support::size_of(monitor.work_area))}}},
          {"scaleFactor", monitor.scale_factor}};
}

}  // namespace orvel::sets::window
