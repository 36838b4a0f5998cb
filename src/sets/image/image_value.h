#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/resource_table.h"
#include "sets/image/image_set.h"
#include "support/result.h"

namespace orvel::sets::image {

// A byte of an "rgba" list: a whole number from 0 to 255.
struct RgbaByte {
  std::uint8_t value = 0;
  static support::Result<RgbaByte> from_argument(const nlohmann::json& json);
};

// An image as a command takes it: the resource id of an image of the caller's table, or RGBA
// pixels with their size. A file path or raw bytes read as images too, but this build cannot
// decode them, so they fail once the image is used.
struct ImageValue {
  struct FilePath {
    std::string path;
  };
  struct RawBytes {
    std::vector<std::uint8_t> bytes;
  };
  std::variant<std::uint32_t, FilePath, RawBytes, Image> value;

  // A number, a text, a byte list, or {"rgba", "width", "height"}, tried in that order; anything
  // else fails with "data did not match any variant of untagged enum Image".
  static support::Result<ImageValue> from_argument(const nlohmann::json& json);
};

// The pixels: fails with "expected RGBA image data, found a file path" (or "raw bytes"), with
// "The resource id {} is invalid." for an id that names no image of `images`, or as check_rgba.
[[nodiscard]] support::Result<Image> image_of(const ImageValue& value,
                                              const ipc::ResourceTable* images);

// Whether the bytes are the pixels of the size, four a pixel: "The length of the `rgba` argument
// ({}) isn't divisible by 4, ..." or "The specified dimensions ({}x{}) don't match the number of
// pixels supplied by the `rgba` argument ({}). ...".
[[nodiscard]] support::Status check_rgba(const Image& image);

}  // namespace orvel::sets::image
