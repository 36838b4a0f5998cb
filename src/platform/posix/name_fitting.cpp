#ifndef _WIN32

#include "platform/posix/name_fitting.h"

namespace orvel::platform::posix {
namespace {

// An extension longer than this is no extension a program is chosen by: the name is cut at its end.
constexpr std::size_t kLongestExtension = 32;

// The longest start of `text` of at most `room` bytes that ends between two UTF-8 characters.
std::string_view start_of(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text;
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace

std::string fitted_name(std::string_view name, std::size_t room) {
  if (name.size() <= room) return std::string(name);
  std::string_view extension;
  if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) {
    extension = name.substr(dot);
  }
  if (extension.size() > kLongestExtension || extension.size() * 2 > room) extension = {};
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  return std::string(start_of(stem, room - extension.size())) + std::string(extension);
}

}  // namespace orvel::platform::posix

#endif  // _WIN32
