/*
 * Serves the compiled-in 32 by 32 RGBA logo as an Image that refers to the static pixel array.
 */
#include "context/default_icon.h"

#include <array>

namespace orvel::context {
namespace {
constexpr std::uint32_t kSide = 32;
constexpr std::array<std::uint8_t, 4096> kPixels = {
#include "context/default_icon_pixels.inc"
};
static_assert(kPixels.size() == kSide * kSide * 4);
}  // namespace

Image default_window_icon() {
  return Image{kPixels, kSide, kSide};
}

}  // namespace orvel::context
