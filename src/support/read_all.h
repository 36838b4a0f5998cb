#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "support/result.h"

namespace orvel::support {

// Everything a source gives until its end, in one buffer. `read_some(std::span<std::uint8_t>)`
// reads at most the span's size and answers the count (0 at the end) or an Error, which ends the
// reading with that error. `expected` is the size the source is believed to hold (a file's size):
// a buffer of that size is filled in as few reads as the source allows. With nothing expected, a
// source that ends within one small piece costs one buffer of its own size; larger ones are read
// in large pieces straight into a buffer that doubles. Whenever the buffer is full, a read into a
// small piece tells the end from more to come, so that a source of exactly the buffer's size does
// not grow it for nothing.
template <class ReadSome>
[[nodiscard]] Result<std::vector<std::uint8_t>> read_all(ReadSome&& read_some,
                                                         std::size_t expected = 0) {
  constexpr std::size_t kPiece = 16384;
  std::array<std::uint8_t, kPiece> piece;  // filled before it is read
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;
  if (expected == 0) {
    while (used < kPiece) {
      auto count = read_some(std::span<std::uint8_t>(piece).subspan(used));
      if (!count) return std::move(count).error();
      if (count.value() == 0) return std::vector<std::uint8_t>(piece.begin(), piece.begin() + used);
      used += count.value();
    }
    bytes.resize(4 * kPiece);
    std::memcpy(bytes.data(), piece.data(), used);
  } else {
    bytes.resize(expected);
  }
  while (true) {
    if (used == bytes.size()) {
      auto count = read_some(std::span<std::uint8_t>(piece));
      if (!count) return std::move(count).error();
      if (count.value() == 0) break;
      bytes.resize(std::max(bytes.size() * 2, used + 4 * kPiece));
      std::memcpy(bytes.data() + used, piece.data(), count.value());
      used += count.value();
      continue;
    }
    auto count = read_some(std::span<std::uint8_t>(bytes).subspan(used));
    if (!count) return std::move(count).error();
    if (count.value() == 0) break;
    used += count.value();
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace orvel::support
