#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/window_queries.h"
#include "support/geometry.h"

// Monitors as the page receives them, in physical pixels (support/geometry), and the choices made
// among monitors in those pixels.
namespace orvel::sets::window {

struct PhysicalMonitor {
  std::optional<std::string> name;
  support::PhysicalRect area;
  support::PhysicalRect work_area;
  double scale_factor = 1;
};

// A monitor in its own scale factor, held as support::held_scale_factor holds it (and answered
// so).
[[nodiscard]] PhysicalMonitor to_physical(const platform::MonitorInfo& monitor);

// The choices take areas made by support::to_physical (members within ±2^41).
// The monitor that shares the largest area with `window`, or, when it shares none with any, the
// nearest one; the first listed wins a tie. None only without monitors.
[[nodiscard]] std::optional<std::size_t> current_monitor(std::span<const PhysicalMonitor> monitors,
                                                         const support::PhysicalRect& window);
// The monitor that holds the screen origin (or else the nearest to it).
[[nodiscard]] std::optional<std::size_t> primary_monitor(std::span<const PhysicalMonitor> monitors);
// The monitor whose area contains the pixel (x, y); none outside every monitor.
[[nodiscard]] std::optional<std::size_t> monitor_at(std::span<const PhysicalMonitor> monitors,
                                                    std::int32_t x, std::int32_t y);

// The monitor record the page receives.
[[nodiscard]] nlohmann::json monitor_json(const PhysicalMonitor& monitor);

}  // namespace orvel::sets::window
