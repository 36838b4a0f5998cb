/*
 * Tests the conversions between logical and physical pixels. A scale factor first passes through
 * held_scale_factor, then multiplies (to_physical) or divides (to_logical). Rectangles come out
 * rounded to whole pixels, while points keep their fraction unless a logical page point is first
 * placed on a whole physical pixel. Position and size answers are clamped into 32-bit fields, and
 * page coordinates are cut to whole pixels.
 */
#include "support/geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvel::support {
namespace {

TEST(Geometry, LogicalPixelsTimesTheScaleFactorRounded) {
  struct Case {
    double scale;
    PhysicalRect expected;
  };
  // The odd height 801 makes the 1.5 case land on a half: 801 × 1.5 = 1201.5 comes out as 1202,
  // and 801 × 1.25 = 1001.25 comes out as 1001.
  const LogicalRect logical{-8, 10, 1280, 801};
  for (const Case& c : {Case{1, {-8, 10, 1280, 801}}, Case{1.25, {-10, 13, 1600, 1001}},
                        Case{1.5, {-12, 15, 1920, 1202}}, Case{2, {-16, 20, 2560, 1602}}}) {
    EXPECT_EQ(to_physical(logical, c.scale), c.expected) << c.scale;
  }
}

// A factor from a faulty source is held within [1/1024, 1024], so that 32-bit logical extremes
// stay within ±2^41 physical pixels and sums of a few of them cannot overflow.
TEST(Geometry, ScaleFactorsAreHeldWithinTheirRange) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr std::int64_t low = std::numeric_limits<int>::min();
  constexpr std::int64_t high = std::numeric_limits<int>::max();
  const LogicalRect extremes{std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                             std::numeric_limits<int>::max(), 1};
  struct Case {
    double scale;
    double held;
    PhysicalRect expected;
  };
  for (const Case& c : {
           // NaN falls back to 1, while zero, negative and tiny factors rise to 1/1024. At 1/1024
           // the width 2^31 − 1 gives 2097151.999…, which rounds to 2^21 = (high + 1) / 1024, and
           // the height 1 rounds to 0.
           Case{1e300, 1024, {low * 1024, low * 1024, high * 1024, 1024}},
           Case{inf, 1024, {low * 1024, low * 1024, high * 1024, 1024}},
           Case{nan, 1, {low, low, high, 1}},
           Case{0, 1.0 / 1024, {low / 1024, low / 1024, (high + 1) / 1024, 0}},
           Case{-inf, 1.0 / 1024, {low / 1024, low / 1024, (high + 1) / 1024, 0}},
           Case{1e-300, 1.0 / 1024, {low / 1024, low / 1024, (high + 1) / 1024, 0}},
           Case{3, 3, {low * 3, low * 3, high * 3, 3}},
       }) {
    EXPECT_EQ(held_scale_factor(c.scale), c.held) << c.scale;
    EXPECT_EQ(to_physical(extremes, c.scale), c.expected) << c.scale;
  }
  // Points are scaled but not rounded: -2.5 × 1024 is -2560, and 1e9 × 1024 stays 1.024e12.
  EXPECT_EQ(to_physical(LogicalPoint{-2.5, 1e9}, inf),
            (PixelPoint{PixelUnit::physical, -2560, 1024e9}));
  // A point already in logical units comes back unchanged, so even a NaN factor has no effect on
  // it.
  const LogicalPoint back = to_logical({PixelUnit::logical, 3, -1}, nan);
  EXPECT_EQ(back, (LogicalPoint{3, -1}));
  // A factor of 0 is held at 1/1024, so dividing multiplies by 1024 and 2048 becomes 2097152.
  EXPECT_EQ(to_logical({PixelUnit::physical, 2048, 1}, 0), (LogicalPoint{2097152, 1024}));
}

TEST(Geometry, AnswerShapesStayWithinTheirTypes) {
  // x and y are clamped to the int32 bounds, the negative width to 0, and the height to the 32-bit
  // unsigned maximum.
  const PhysicalRect huge{-5'000'000'000, 5'000'000'000, -3, 5'000'000'000};
  EXPECT_EQ(position_json(position_of(huge)),
            nlohmann::json::parse(R"({"x": -2147483648, "y": 2147483647})"));
  EXPECT_EQ(size_json(size_of(huge)),
            nlohmann::json::parse(R"({"width": 0, "height": 4294967295})"));
}

TEST(Geometry, PageCoordinatesLoseTheirFraction) {
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  struct Case {
    double page;
    std::int32_t pixel;
  };
  // whole_pixel cuts toward zero, so -1.5 gives -1, and it saturates at the int32 bounds.
  for (const Case& c : {Case{1599.9, 1599}, Case{0.5, 0}, Case{-0.5, 0}, Case{-1.5, -1},
                        Case{1e12, high}, Case{-1e12, low}, Case{2147483647.5, high}}) {
    EXPECT_EQ(whole_pixel(c.page), c.pixel) << c.page;
  }
}

// A page's pop-up point as the toolkit places it: a logical point first lands on a whole physical
// pixel, a physical one is taken as given.
TEST(Geometry, PagePointsInTheToolkitsUnits) {
  struct Case {
    PixelPoint page;
    double scale;
    LogicalPoint expected;
  };
  // A logical point is scaled and rounded before being divided back: 1.3 × 2 = 2.6 becomes 3, then
  // 1.5; 1.2 × 1.5 = 1.8 becomes 2, then 4/3; -0.2 × 1.5 = -0.3 becomes 0.
  for (const Case& c : {Case{{PixelUnit::physical, 30, -7}, 1, {30, -7}},
                        Case{{PixelUnit::physical, 30, -7}, 2, {15, -3.5}},
                        Case{{PixelUnit::logical, 1.3, 10}, 2, {1.5, 10}},
                        Case{{PixelUnit::logical, 1.2, -0.2}, 1.5, {4.0 / 3, 0}}}) {
    const LogicalPoint got = to_logical(c.page, c.scale);
    EXPECT_DOUBLE_EQ(got.x, c.expected.x) << c.page.x << " at " << c.scale;
    EXPECT_DOUBLE_EQ(got.y, c.expected.y) << c.page.y << " at " << c.scale;
  }
  EXPECT_EQ(to_physical(LogicalPoint{10.5, -3}, 1.5),
            (PixelPoint{PixelUnit::physical, 15.75, -4.5}));
}

}  // namespace
}  // namespace orvel::support
