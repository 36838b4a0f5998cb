#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

// Sizes and positions on the desktop, and every conversion between their units. Logical pixels are
// the toolkit's own; physical pixels are logical pixels times the scale factor of the window or
// monitor they belong to, and are what the page sends and receives.
namespace orvel::support {

// A point as the toolkit reports it (the pointer) or as settings give it.
struct LogicalPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPoint&, const LogicalPoint&) = default;
};

// An area as the toolkit reports it: a window, a monitor, the web view within its window.
struct LogicalRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const LogicalRect&, const LogicalRect&) = default;
};

// The page's shapes: {"width", "height"} unsigned and {"x", "y"} signed, in 32 bits.
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

// An area in physical pixels; it takes the page's 32-bit shapes only when answered (`size_of`,
// `position_of`). One made by `to_physical` has every member within ±2^41 (a 32-bit logical value
// times a held scale factor): comparing areas adds and subtracts a few members, which stays far
// within 64 bits, and multiplies two, which the comparisons do in 128 bits.
struct PhysicalRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

// A point the page gives in either unit: logical ones are scaled by the window's scale factor.
enum class PixelUnit { physical, logical };
struct PixelPoint {
  PixelUnit unit = PixelUnit::physical;
  double x = 0;
  double y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// Scale factors are held within [1/1024, 1024], and every conversion below scales by the held
// factor: the toolkit reports whole factors from 1 up, and a factor outside (a huge or non-finite
// one from a faulty source) is taken at the nearer bound, as a page's coordinates are held within
// 32 bits. One that is not a number counts as 1.
inline constexpr double kMinScaleFactor = 1.0 / 1024;
inline constexpr double kMaxScaleFactor = 1024;
[[nodiscard]] double held_scale_factor(double scale);

// Each coordinate and length times `scale`, rounded to the nearest pixel.
[[nodiscard]] PhysicalRect to_physical(const LogicalRect& rect, double scale);
// The point times `scale`, unrounded.
[[nodiscard]] PixelPoint to_physical(const LogicalPoint& point, double scale);
// Where the toolkit places a point the page gave: a logical point first becomes the whole physical
// pixel it lands on, then every point is divided by `scale`.
[[nodiscard]] LogicalPoint to_logical(const PixelPoint& point, double scale);

// The rectangle's size and position held within the page's 32-bit shapes.
[[nodiscard]] PhysicalSize size_of(const PhysicalRect& rect);
[[nodiscard]] PhysicalPosition position_of(const PhysicalRect& rect);
// A page coordinate as a pixel: the fraction dropped (towards zero), held within 32 bits.
[[nodiscard]] std::int32_t whole_pixel(double coordinate);

// The page's JSON shapes: {"width", "height"} and {"x", "y"}; a point's unit is the reader's.
[[nodiscard]] nlohmann::json size_json(PhysicalSize size);
[[nodiscard]] nlohmann::json position_json(PhysicalPosition position);
[[nodiscard]] nlohmann::json point_json(const PixelPoint& point);

}  // namespace orvel::support
