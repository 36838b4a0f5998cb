/*
 * Turns bytes into Z85 text: each group of four bytes is read as a big-endian 32-bit value and
 * written as five base-85 digits from a fixed 85-character alphabet, most significant first. A
 * length that is not a multiple of four is refused before any output.
 */
#include "support/z85.h"

#include <string_view>

namespace orvel::support {
namespace {
constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);
}  // namespace

Result<std::string> encode_z85(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return make_error("z85 input length must be a multiple of 4");
  std::string text;
  // Exact output size: five characters for each four bytes.
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t value = (std::uint32_t{bytes[i]} << 24) |
                                (std::uint32_t{bytes[i + 1]} << 16) |
                                (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    // 85^4 is 52200625, which fits in 32 bits; dividing by each lower power in turn gives the
    // digits from high to low, so a value of 85 yields the digits 0, 0, 0, 1, 0.
    std::uint32_t divisor = 85u * 85u * 85u * 85u;
    for (int digit = 0; digit < 5; ++digit) {
      text += kAlphabet[(value / divisor) % 85];
      divisor /= 85;
    }
  }
  return text;
}

}  // namespace orvel::support
