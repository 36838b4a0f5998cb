/*
 * Reads the image arguments of commands from JSON and turns them into checked RGBA pixels.
 * from_argument picks one variant by the JSON type. image_of resolves a resource id through the
 * caller's table or takes inline pixels, and refuses paths and raw bytes. check_rgba confirms that
 * the byte count fits the stated size.
 */
#include "sets/image/image_value.h"

#include "ipc/arguments.h"
#include "ipc/record_reader.h"

namespace orvel::sets::image {
namespace {

constexpr std::string_view kNoVariant = "data did not match any variant of untagged enum Image";

}  // namespace

support::Result<RgbaByte> RgbaByte::from_argument(const nlohmann::json& json) {
  // The range check and its failure text come from unsigned_value, named with the type "u8".
  auto value = ipc::unsigned_value<std::uint8_t>(json, "u8");
  if (!value) return std::move(value).error();
  return RgbaByte{value.value()};
}

support::Result<ImageValue> ImageValue::from_argument(const nlohmann::json& json) {
  const auto bytes_of = [](const std::vector<RgbaByte>& bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    for (const auto& b : bytes) out.push_back(b.value);
    return out;
  };
  // The JSON type picks exactly one branch, and a value that fails its branch does not try
  // another: it ends in the kNoVariant failure, so a number that does not convert to a 32-bit id
  // is refused rather than read as anything else.
  if (json.is_number()) {
    if (auto id = ipc::ArgumentType<std::uint32_t>::convert(json)) return ImageValue{id.value()};
  } else if (json.is_string()) {
    return ImageValue{FilePath{json.get<std::string>()}};
  } else if (json.is_array()) {
    if (auto bytes = ipc::ArgumentType<std::vector<RgbaByte>>::convert(json))
      return ImageValue{RawBytes{bytes_of(bytes.value())}};
  } else if (json.is_object()) {
    ipc::RecordReader reader(json, "Rgba");
    std::optional<std::vector<RgbaByte>> rgba;
    std::optional<std::uint32_t> width, height;
    reader.require("rgba", rgba);
    reader.require("width", width);
    reader.require("height", height);
    // All three fields must be present and valid, or the reader is not ok and the object falls
    // through to the kNoVariant failure.
    if (reader.ok()) return ImageValue{Image{bytes_of(*rgba), *width, *height}};
  }
  return support::make_error(std::string(kNoVariant));
}

support::Result<Image> image_of(const ImageValue& value, const ipc::ResourceTable* images) {
  if (std::holds_alternative<ImageValue::FilePath>(value.value))
    return support::make_error("expected RGBA image data, found a file path");
  if (std::holds_alternative<ImageValue::RawBytes>(value.value))
    return support::make_error("expected RGBA image data, found raw bytes");
  Image image;
  if (const auto* id = std::get_if<std::uint32_t>(&value.value)) {
    if (!images) return support::make_error(ipc::ResourceTable::invalid_id_message(*id));
    auto stored = images->get<Image>(*id, ipc::ResourceKind::image);
    if (!stored) return std::move(stored).error();
    // The stored image is copied, so the check below and any later use leave the table's entry as
    // it is.
    image = *stored.value();
  } else {
    image = std::get<Image>(value.value);
  }
  if (auto fits = check_rgba(image); !fits) return std::move(fits).error();
  return image;
}

support::Status check_rgba(const Image& image) {
  const std::size_t length = image.rgba.size();
  if (length % 4 != 0) {
    return support::make_error("The length of the `rgba` argument (" + std::to_string(length) +
                               ") isn't divisible by 4, making it impossible to interpret as "
                               "32bpp RGBA pixels.");
  }
  // Counted in 64 bits: a product of two 32-bit sizes must not wrap round to the pixel count.
  const std::uint64_t expected = std::uint64_t{image.width} * image.height;
  // Example: a 2x2 image needs 16 bytes. 12 bytes pass the divisibility test but give 3 pixels
  // against the expected 4 and fail here, while 10 bytes already fail the test above.
  const std::uint64_t pixels = length / 4;
  if (pixels != expected) {
    return support::make_error(
        "The specified dimensions (" + std::to_string(image.width) + "x" +
        std::to_string(image.height) +
        ") don't match the number of pixels supplied by the `rgba` argument (" +
        std::to_string(pixels) + "). For those dimensions, the expected pixel count is " +
        std::to_string(expected) + ".");
  }
  return support::Unit{};
}

}  // namespace orvel::sets::image
