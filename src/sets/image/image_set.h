#pragma once

#include <cstdint>
#include <vector>

#include "ipc/service_set.h"

namespace orvel::sets::image {

// An RGBA image the page made; kept as given (the byte count is not checked against the size).
struct Image {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Raw RGBA images in the calling web view's resource table.
[[nodiscard]] ipc::ServiceSet image_set();

}  // namespace orvel::sets::image
