/*
 * Tests the conversion of monitors from logical to physical pixels and three lookups over a list
 * of physical monitors. The lookups find the monitor holding a pixel, the one a window overlaps
 * most, and the primary one at the origin. Each answers an index into the list, or nothing for an
 * empty list or a pixel no monitor holds. The monitor helper builds an unnamed monitor whose work
 * area equals its area.
 */
#include "sets/window/physical.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace orvel::sets::window {
namespace {

PhysicalMonitor monitor(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  return {.name = std::nullopt, .area = {x, y, width, height}, .work_area = {x, y, width, height}};
}

// Every logical value is multiplied by 1.25: 1536 gives 1920, 960 gives 1200, 32 gives 40 and 928
// gives 1160. An absent name is answered as null.
TEST(Physical, MonitorRecordInTheMonitorsOwnScale) {
  const platform::MonitorInfo info{.name = "HDMI-1",
                                   .geometry = {1536, 0, 1536, 960},
                                   .workarea = {1536, 32, 1536, 928},
                                   .scale_factor = 1.25};
  EXPECT_EQ(monitor_json(to_physical(info)), nlohmann::json::parse(R"({
    "name": "HDMI-1", "size": {"width": 1920, "height": 1200}, "position": {"x": 1920, "y": 0},
    "workArea": {"position": {"x": 1920, "y": 40}, "size": {"width": 1920, "height": 1160}},
    "scaleFactor": 1.25})"));
  EXPECT_EQ(monitor_json(monitor(0, 0, 10, 10))["name"], nullptr);
}

// A huge or non-finite factor once made areas near ±2^63, whose sums overflowed: the factor is held
// (support/geometry), and the choices answer as for any other factor.
TEST(Physical, MonitorsOfAnyScaleFactor) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr int high = std::numeric_limits<int>::max();
  const auto at_scale = [](double scale, support::LogicalRect geometry) {
    return to_physical(
        platform::MonitorInfo{.geometry = geometry, .workarea = geometry, .scale_factor = scale});
  };
  struct Case {
    double scale;
    double answered;
    std::int32_t x, y;  // a pixel of the monitor, near its far corner
  };
  // The answered factors show the hold: NaN gives 1, +∞ and 1e300 give 1024, and −∞ gives 1/1024.
  // At 1024, the 1920×1080 monitor spans 1,966,080 by 1,105,920 pixels, so its last pixel is
  // (1966079, 1105919).
  for (const Case& c : {Case{nan, 1, 1919, 1079}, Case{inf, 1024, 1966079, 1105919},
                        Case{1e300, 1024, 1966079, 1105919}, Case{-inf, 1.0 / 1024, 1, 0}}) {
    // The second monitor starts at the int maximum on both axes. The window uses that same logical
    // rectangle, so it must land on monitor 1, while the origin keeps monitor 0 primary.
    const std::vector<PhysicalMonitor> monitors{at_scale(c.scale, {0, 0, 1920, 1080}),
                                                at_scale(c.scale, {high, high, high, high})};
    EXPECT_EQ(monitor_json(monitors[0])["scaleFactor"], c.answered) << c.scale;
    EXPECT_EQ(monitor_at(monitors, c.x, c.y), 0u) << c.scale;
    EXPECT_EQ(monitor_at(monitors, c.x + 1, c.y + 1), std::nullopt) << c.scale;
    const support::PhysicalRect window =
        support::to_physical(support::LogicalRect{high, high, high, high}, c.scale);
    EXPECT_EQ(current_monitor(monitors, window), 1u) << c.scale;
    EXPECT_EQ(primary_monitor(monitors), 0u) << c.scale;
  }
}

// The window at x 1520 overlaps each monitor by 400 pixels, and the tie goes to the first listed.
// Below the seam, both monitors are 120 pixels away, so the first is chosen again. A window of
// zero size counts as on the monitor holding its corner.
TEST(Physical, CurrentMonitorByLargestOverlapElseNearest) {
  const std::vector<PhysicalMonitor> side_by_side{monitor(0, 0, 1920, 1080),
                                                  monitor(1920, 0, 1920, 1080)};
  struct Case {
    const char* what;
    support::PhysicalRect window;
    std::size_t expected;
  };
  for (const Case& c : {
           Case{"inside the first", {100, 100, 800, 600}, 0},
           Case{"mostly on the second", {1800, 100, 800, 600}, 1},
           Case{"half and half: the first listed", {1520, 100, 800, 600}, 0},
           Case{"beyond the right edge: nearest", {5000, 100, 800, 600}, 1},
           Case{"above the first: nearest", {100, -2000, 800, 600}, 0},
           Case{"below the seam: nearest", {1900, 1200, 100, 100}, 0},
           Case{"no size, inside the second", {2000, 10, 0, 0}, 1},
       }) {
    EXPECT_EQ(current_monitor(side_by_side, c.window), c.expected) << c.what;
  }
  EXPECT_EQ(current_monitor({}, support::PhysicalRect{0, 0, 10, 10}), std::nullopt);

  // 32-bit logical extremes at scale 4: overlaps of almost 2^33 pixels on both axes multiply
  // beyond 64 bits; such areas neither wrap around below a small one nor tie with each other.
  constexpr int low = std::numeric_limits<int>::min();
  constexpr int high = std::numeric_limits<int>::max();
  // vast starts at −2^31 × 4 = −2^33 on each axis. It overlaps the whole monitor by nearly 2^66
  // pixels and the half one by nearly 2^65, and the whole one must still win.
  const support::PhysicalRect vast = to_physical(support::LogicalRect{low, low, high, high}, 4);
  const std::int64_t span = std::int64_t{1} << 33;
  const std::vector<PhysicalMonitor> small_half_whole{monitor(-10000, -10000, 1920, 1080),
                                                      monitor(-span, -span, span, span / 2),
                                                      monitor(-span, -span, span, span)};
  EXPECT_EQ(current_monitor(small_half_whole, vast), 2u);
}

// Only the third monitor holds (0,0), so it is primary whatever its place in the list.
TEST(Physical, PrimaryIsTheMonitorAtTheOrigin) {
  const std::vector<PhysicalMonitor> listed{
      monitor(1920, 0, 1920, 1080), monitor(-1280, 0, 1280, 1024), monitor(0, 0, 1920, 1080)};
  EXPECT_EQ(primary_monitor(listed), 2u);
  // No monitor holds the origin: the nearest stands in.
  const std::vector<PhysicalMonitor> offset{monitor(3000, 0, 100, 100), monitor(10, 10, 100, 100)};
  // The monitor at (10,10) is nearer the origin than the one at x 3000.
  EXPECT_EQ(primary_monitor(offset), 1u);
  EXPECT_EQ(primary_monitor({}), std::nullopt);
}

// Ranges are half-open: a monitor at x with width w holds x to x+w−1. So 1920 belongs to the
// second, 3840 to none, and −1 to the third, which spans −1280 to −1 across and 0 to 1023 down.
TEST(Physical, MonitorAtAPixel) {
  const std::vector<PhysicalMonitor> monitors{
      monitor(0, 0, 1920, 1080), monitor(1920, 0, 1920, 1080), monitor(-1280, 0, 1280, 1024)};
  struct Case {
    std::int32_t x, y;
    std::optional<std::size_t> expected;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1919, 1079, 0}, Case{1920, 0, 1}, Case{3839, 1079, 1},
                        Case{3840, 0, std::nullopt}, Case{0, 1080, std::nullopt}, Case{-1, 0, 2},
                        Case{-1280, 1023, 2}, Case{-1281, 0, std::nullopt},
                        Case{-1, 1024, std::nullopt}, Case{0, -1, std::nullopt}}) {
    EXPECT_EQ(monitor_at(monitors, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace orvel::sets::window
