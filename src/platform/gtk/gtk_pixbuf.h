#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

#include "platform/gtk/gobject_ptr.h"

namespace orvel::platform::gtk {

// A pixbuf of RGBA pixels (four bytes a pixel, row after row); none when the bytes do not fit the
// size or there are none.
[[nodiscard]] GObjectPtr<GdkPixbuf> pixbuf_from_rgba(std::span<const std::uint8_t> rgba,
                                                     std::uint32_t width, std::uint32_t height);

}  // namespace orvel::platform::gtk
