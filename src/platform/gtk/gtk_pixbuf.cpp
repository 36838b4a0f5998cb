/*
 * Copies tightly packed RGBA bytes into a new GdkPixbuf, or returns an empty pointer when either
 * side is zero, too large, or the byte count does not match.
 */
#include "platform/gtk/gtk_pixbuf.h"

#include <limits>

namespace orvel::platform::gtk {

GObjectPtr<GdkPixbuf> pixbuf_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height) {
  // Keeps the row stride width * 4 within int; for example, a 3 by 2 image needs exactly 24 bytes.
  constexpr std::uint64_t kMaxSide = std::numeric_limits<int>::max() / 4;
  if (rgba.empty() || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      rgba.size() != std::uint64_t{width} * height * 4)
    return {};
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                static_cast<int>(height), static_cast<int>(width * 4)));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace orvel::platform::gtk
