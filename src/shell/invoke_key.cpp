/*
 * Draws the invoke key from the system's random source as Z85 text.
 */
#include "shell/invoke_key.h"

#include <array>
#include <cstdint>

#include "platform/process.h"
#include "support/panic.h"
#include "support/z85.h"

namespace orvel::shell {

std::string generate_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto drawn = platform::fill_random(bytes); !drawn) {
    support::panic("failed to draw the invoke key: " + drawn.error().message);
  }
  auto key = support::encode_z85(bytes);
  // Z85 writes each 4 bytes as 5 characters, so 16 bytes give 20.
  return std::move(key).value();  // 16 is a multiple of 4
}

}  // namespace orvel::shell
