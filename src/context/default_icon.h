#pragma once

#include <cstdint>
#include <span>

namespace orvel::context {

// An image by reference: RGBA pixels, four bytes a pixel, row after row.
struct Image {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The product logo, 32 by 32 pixels, given to every window that has no icon of its own.
[[nodiscard]] Image default_window_icon();

}  // namespace orvel::context
