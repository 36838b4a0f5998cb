#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/window_queries.h"

// Sizes and positions as the page receives them: physical pixels, the toolkit's logical pixels
// times the scale factor that goes with them, and the choices made among monitors in those pixels.
namespace orvel::sets::window {

struct PhysicalRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

struct PhysicalMonitor {
  std::optional<std::string> name;
  PhysicalRect area;
  PhysicalRect work_area;
  double scale_factor = 1;
};

// Each coordinate and length times `scale`, rounded to the nearest pixel.
[[nodiscard]] PhysicalRect to_physical(const platform::LogicalRect& rect, double scale);
// A monitor in its own scale factor.
[[nodiscard]] PhysicalMonitor to_physical(const platform::MonitorInfo& monitor);

// The monitor that shares the largest area with `window`, or, when it shares none with any, the
// nearest one; the first listed wins a tie. None only without monitors.
[[nodiscard]] std::optional<std::size_t> current_monitor(std::span<const PhysicalMonitor> monitors,
                                                         const PhysicalRect& window);
// The monitor that holds the screen origin (or else the nearest to it).
[[nodiscard]] std::optional<std::size_t> primary_monitor(std::span<const PhysicalMonitor> monitors);
// The monitor whose area contains the pixel (x, y); none outside every monitor.
[[nodiscard]] std::optional<std::size_t> monitor_at(std::span<const PhysicalMonitor> monitors,
                                                    std::int32_t x, std::int32_t y);

// A page coordinate as a pixel: the fraction dropped (towards zero), held within 32 bits.
[[nodiscard]] std::int32_t whole_pixel(double coordinate);

// The answer shapes: {"width", "height"} as unsigned and {"x", "y"} as signed 32-bit numbers, and
// the monitor record.
[[nodiscard]] nlohmann::json size_json(const PhysicalRect& rect);
[[nodiscard]] nlohmann::json position_json(const PhysicalRect& rect);
[[nodiscard]] nlohmann::json monitor_json(const PhysicalMonitor& monitor);

}  // namespace orvel::sets::window
