/*
 * Tests read_all, which calls a source with a buffer until the source gives nothing more, and
 * returns every byte read. The expected size passed alongside never changes the result. A source
 * error ends the reading, and that error is what comes back.
 */
#include "support/read_all.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvel::support {
namespace {

// A source of `size` numbered bytes that gives at most `at_most` per read and fails at `fail_at`.
struct Source {
  std::size_t size;
  std::size_t at_most;
  std::optional<std::size_t> fail_at;
  std::size_t given = 0;

  // Each byte is its offset times 7, cut to 8 bits, so a byte that is lost or out of place shows
  // up against numbered().
  Result<std::size_t> operator()(std::span<std::uint8_t> into) {
    // Once fail_at bytes have been given, this call and every later one fails.
    if (fail_at && given >= *fail_at) return make_error("the source failed");
    // Takes the fewest of the room offered, the per-read limit and what remains, so the call
    // returns 0 once all size bytes are given.
    const std::size_t n = std::min({into.size(), at_most, size - given});
    for (std::size_t i = 0; i < n; ++i) into[i] = static_cast<std::uint8_t>((given + i) * 7);
    given += n;
    return n;
  }
};

std::vector<std::uint8_t> numbered(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

TEST(ReadAll, EverySizeAroundThePiecesWithShortReadsAndAnyExpectedSize) {
  constexpr std::size_t kPiece = 16384;
  // Sizes sit just below, at and just above one and four multiples of 16384, plus one size a
  // little over a mebibyte.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kPiece - 1, kPiece, kPiece + 1,
                                 4 * kPiece, 4 * kPiece + 1, (std::size_t{1} << 20) + 3}) {
    for (const std::size_t at_most : {std::size_t{1000}, std::size_t{1} << 30}) {
      // Nothing expected, the right size, too little, too much.
      for (const std::size_t expected : {std::size_t{0}, size, size / 2 + 1, size * 2 + 5}) {
        if (at_most == 1000 && size > 8 * kPiece) continue;  // short reads: small sizes suffice
        auto bytes = read_all(Source{size, at_most, std::nullopt}, expected);
        ASSERT_TRUE(bytes) << size << " " << at_most << " " << expected;
        EXPECT_EQ(bytes.value(), numbered(size)) << size << " " << at_most << " " << expected;
      }
    }
  }
}

TEST(ReadAll, AFailureEndsTheReadingWithItsError) {
  // With 5000 bytes per read, 0 fails on the first call, 20000 on the fifth and 200000 on the
  // forty-first.
  for (const std::size_t fail_at : {std::size_t{0}, std::size_t{20000}, std::size_t{200000}}) {
    for (const std::size_t expected : {std::size_t{0}, std::size_t{300000}}) {
      auto bytes = read_all(Source{300000, 5000, fail_at}, expected);
      ASSERT_FALSE(bytes) << fail_at;
      EXPECT_EQ(bytes.error().message, "the source failed");
    }
  }
}

}  // namespace
}  // namespace orvel::support
