// Image values and the image set. The input is JSON.
// - As an image value, against a reference reading of the rule: a whole number that fits 32 bits
//   is a resource id, a text a file path, a list of whole numbers from 0 to 255 raw bytes, and an
//   object with "rgba" (such a list), "width" and "height" (32-bit whole numbers) RGBA pixels;
//   anything else is refused with the one documented text.
// - Its pixels (`image_of`): a path and raw bytes are refused with their texts, an id that names
//   no image with the table's; RGBA pixels are accepted exactly when the bytes are four for each
//   pixel of the size, counted without overflow, and refused with the documented texts otherwise.
// - The input as the arguments of the image set's "new": accepted exactly when its three
//   arguments read as above; the image then reads back through "size" and "rgba" as given, and
//   by its id as an image value.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_call.h"
#include "sets/image/image_set.h"
#include "sets/image/image_value.h"

namespace {

using nlohmann::json;
using orvel::fuzz::check;
namespace ipc = orvel::ipc;
namespace image = orvel::sets::image;

constexpr std::string_view kNoVariant = "data did not match any variant of untagged enum Image";

std::optional<std::uint64_t> whole_number(const json& value, std::uint64_t max) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max)
    return value.get<std::uint64_t>();
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= 0 &&
      static_cast<std::uint64_t>(value.get<std::int64_t>()) <= max) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> byte_list(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (const json& element : value) {
    const auto byte = whole_number(element, 255);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  return bytes;
}

std::optional<image::Image> rgba_record(const json& value) {
  if (!value.is_object() || !value.contains("rgba") || !value.contains("width") ||
      !value.contains("height")) {
    return std::nullopt;
  }
  const auto bytes = byte_list(value["rgba"]);
  const auto width = whole_number(value["width"], UINT32_MAX);
  const auto height = whole_number(value["height"], UINT32_MAX);
  if (!bytes || !width || !height) return std::nullopt;
  return image::Image{*bytes, static_cast<std::uint32_t>(*width),
                      static_cast<std::uint32_t>(*height)};
}

bool same_image(const image::Image& a, const image::Image& b) {
  return a.rgba == b.rgba && a.width == b.width && a.height == b.height;
}

// The pixel rule, counted in 128 bits.
bool fits(const image::Image& pixels) {
  const unsigned __int128 expected =
      static_cast<unsigned __int128>(pixels.width) * pixels.height * 4;
  return pixels.rgba.size() % 4 == 0 && expected == pixels.rgba.size();
}

void check_pixels(const image::ImageValue& value, const ipc::ResourceTable& table) {
  const auto pixels = image::image_of(value, &table);
  if (std::holds_alternative<image::ImageValue::FilePath>(value.value)) {
    check(!pixels && pixels.error().message == "expected RGBA image data, found a file path",
          "a path has no pixels here");
  } else if (std::holds_alternative<image::ImageValue::RawBytes>(value.value)) {
    check(!pixels && pixels.error().message == "expected RGBA image data, found raw bytes",
          "raw bytes have no pixels here");
  } else if (const auto* id = std::get_if<std::uint32_t>(&value.value)) {
    const auto stored = table.get<image::Image>(*id, ipc::ResourceKind::image);
    if (!stored) {
      check(!pixels && pixels.error().message == ipc::ResourceTable::invalid_id_message(*id),
            "an id that names no image is refused with the table's text");
      return;
    }
    check(pixels.ok() == fits(*stored.value()), "a stored image has pixels when they fit");
    if (pixels) check(same_image(pixels.value(), *stored.value()), "the stored pixels");
  } else {
    const auto& given = std::get<image::Image>(value.value);
    check(pixels.ok() == fits(given), "pixels are accepted exactly when they fit the size",
          std::to_string(given.rgba.size()) + " bytes for " + std::to_string(given.width) + "x" +
              std::to_string(given.height));
    if (pixels) {
      check(same_image(pixels.value(), given), "the pixels are the ones given");
    } else {
      const std::string& message = pixels.error().message;
      check(message.starts_with(given.rgba.size() % 4 != 0 ? "The length of the `rgba` argument ("
                                                           : "The specified dimensions ("),
            "a size that does not fit is refused with its text", message);
    }
  }
}

void check_value(const json& value, const ipc::ResourceTable& table) {
  const auto read = image::ImageValue::from_argument(value);
  std::optional<image::ImageValue> expected;
  if (value.is_number()) {
    if (const auto id = whole_number(value, UINT32_MAX))
      expected = image::ImageValue{static_cast<std::uint32_t>(*id)};
  } else if (value.is_string()) {
    expected = image::ImageValue{image::ImageValue::FilePath{value.get<std::string>()}};
  } else if (const auto bytes = byte_list(value)) {
    expected = image::ImageValue{image::ImageValue::RawBytes{*bytes}};
  } else if (const auto pixels = rgba_record(value)) {
    expected = image::ImageValue{*pixels};
  }
  check(read.ok() == expected.has_value(), "an image value is read by the rule", value.dump());
  if (!read) {
    check(read.error().message == kNoVariant, "an image value is refused with the one text",
          read.error().message);
    return;
  }
  check(read->value.index() == expected->value.index(), "the value has the rule's form");
  if (const auto* id = std::get_if<std::uint32_t>(&read->value)) {
    check(*id == std::get<std::uint32_t>(expected->value), "the id is the number");
  } else if (const auto* path = std::get_if<image::ImageValue::FilePath>(&read->value)) {
    check(path->path == std::get<image::ImageValue::FilePath>(expected->value).path,
          "the path is the text");
  } else if (const auto* raw = std::get_if<image::ImageValue::RawBytes>(&read->value)) {
    check(raw->bytes == std::get<image::ImageValue::RawBytes>(expected->value).bytes,
          "the bytes are the list");
  } else {
    check(same_image(std::get<image::Image>(read->value), std::get<image::Image>(expected->value)),
          "the pixels and size are the record's");
  }
  check_pixels(read.value(), table);
}

void check_image_set(const json& args) {
  ipc::Services services;
  const auto caller = std::make_shared<ipc::Caller>(
      ipc::Caller{"main", "main", std::make_shared<ipc::ResourceTable>(), nullptr});
  const ipc::ServiceSet set = image::image_set();
  const ipc::CommandAnswer made = orvel::fuzz::call_command(set, "new", args, services, caller);
  const auto expected = rgba_record(args);
  check(orvel::fuzz::failure_of(made).has_value() != expected.has_value(),
        "new accepts exactly readable arguments", args.dump());
  if (const auto failure = orvel::fuzz::failure_of(made)) {
    orvel::fuzz::check_failure_form(*failure, "new", {"rgba", "width", "height"});
    return;
  }
  const auto rid = orvel::fuzz::json_of(std::get<ipc::JsonAnswer>(made).text);
  check(rid && rid->is_number_unsigned(), "new answers a resource id");
  const json by_id{{"rid", *rid}};
  const auto size = orvel::fuzz::call_command(set, "size", by_id, services, caller);
  check(std::get<ipc::JsonAnswer>(size).text ==
            json{{"width", expected->width}, {"height", expected->height}}.dump(),
        "the image keeps its size");
  const auto rgba = orvel::fuzz::call_command(set, "rgba", by_id, services, caller);
  check(std::get<ipc::JsonAnswer>(rgba).text == json(expected->rgba).dump(),
        "the image keeps its bytes as given");
  check_pixels(image::ImageValue{rid->get<std::uint32_t>()}, *caller->resources);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = orvel::fuzz::json_of(orvel::fuzz::text_of(data, size));
  if (!value) return 0;
  const ipc::ResourceTable empty;
  check_value(*value, empty);
  check_image_set(*value);
  return 0;
}
