#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "support/result.h"

namespace orvel::support {

// Z85 text (ZeroMQ RFC 32) of `bytes`, whose length must be a multiple of 4: each group of four
// bytes, read big-endian, becomes five characters, most significant digit first.
[[nodiscard]] Result<std::string> encode_z85(std::span<const std::uint8_t> bytes);

}  // namespace orvel::support
