/*
 * Converts between logical and physical pixels, with the scale factor first mapped to 1 when it is
 * NaN and clamped into its range. Rectangles become whole physical pixels by llround, while points
 * keep their fractions. Results are narrowed to the window types by clamping rather than wrapping.
 */
#include "support/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvel::support {
namespace {

// Exact: |value * scale| is at most 2^41, well within a double's 53 bits of whole numbers.
std::int64_t scaled(int value, double scale) {
  // Rounds halves away from zero: 3 at scale 1.5 gives 4.5, then 5.
  return std::llround(static_cast<double>(value) * held_scale_factor(scale));
}

template <class T>
T clamped(std::int64_t value) {
  // Out-of-range values stop at the type's edge: a width of -4 becomes 0 as uint32, and 5000000000
  // becomes 4294967295.
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
}

}  // namespace

double held_scale_factor(double scale) {
  // clamp would pass NaN through unchanged, so it is caught here and read as scale 1.
  if (std::isnan(scale)) return 1;
  return std::clamp(scale, kMinScaleFactor, kMaxScaleFactor);
}

PhysicalRect to_physical(const LogicalRect& rect, double scale) {
  return {scaled(rect.x, scale), scaled(rect.y, scale), scaled(rect.width, scale),
          scaled(rect.height, scale)};
}

PixelPoint to_physical(const LogicalPoint& point, double scale) {
  const double held = held_scale_factor(scale);
  // The point is marked physical and keeps its fractions: (10, 3) at scale 1.5 gives (15, 4.5).
  return {PixelUnit::physical, point.x * held, point.y * held};
}

LogicalPoint to_logical(const PixelPoint& point, double given_scale) {
  const double scale = held_scale_factor(given_scale);
  const auto physical = [&](double value) {
    // A logical coordinate is first rounded to whole physical pixels, then divided back: 3 at
    // scale 1.5 gives round(4.5) = 5, then 5 / 1.5, about 3.333.
    return point.unit == PixelUnit::logical ? std::round(value * scale) : value;
  };
  return {physical(point.x) / scale, physical(point.y) / scale};
}

PhysicalSize size_of(const PhysicalRect& rect) {
  return {clamped<std::uint32_t>(rect.width), clamped<std::uint32_t>(rect.height)};
}

PhysicalPosition position_of(const PhysicalRect& rect) {
  return {clamped<std::int32_t>(rect.x), clamped<std::int32_t>(rect.y)};
}

std::int32_t whole_pixel(double coordinate) {
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  // NaN is answered as 0 before it reaches clamp, which would pass it through to the cast.
  if (std::isnan(coordinate)) return 0;
  // trunc moves toward zero, so -2.7 gives -2; values past the int32 range stop at its ends.
  return static_cast<std::int32_t>(std::clamp(std::trunc(coordinate), low, high));
}

nlohmann::json size_json(PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json position_json(PhysicalPosition position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json point_json(const PixelPoint& point) {
  return {{"x", point.x}, {"y", point.y}};
}

}  // namespace orvel::support
