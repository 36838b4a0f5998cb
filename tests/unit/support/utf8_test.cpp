#include "support/utf8.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvel::support {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The Unicode standard's table of well-formed UTF-8 byte sequences, row by row: the range each
// byte of a sequence may take.
struct ByteRange {
  std::uint8_t low, high;
};
const std::vector<std::vector<ByteRange>> kWellFormed = {
    {{0x00, 0x7F}},
    {{0xC2, 0xDF}, {0x80, 0xBF}},
    {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}},
    {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}},
    {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}},
};

// The reference reading of one decoding step at the start of `bytes`: the longest start that
// the table allows is either a whole sequence (well-formed) or the maximal subpart, which reads
// as one U+FFFD; a byte that starts no row is a maximal subpart of its own.
struct ReferenceStep {
  std::size_t length;
  bool well_formed;
};
ReferenceStep reference_step(const Bytes& bytes) {
  for (const auto& row : kWellFormed) {
    std::size_t k = 0;
    while (k < row.size() && k < bytes.size() && bytes[k] >= row[k].low &&
           bytes[k] <= row[k].high) {
      ++k;
    }
    if (k == row.size()) return {k, true};
    if (k > 0) return {k, false};
  }
  return {1, false};
}

TEST(Utf8, DecodesAndReplacesByTheStandardsRules) {
  constexpr char32_t R = kReplacementCharacter;
  struct Row {
    Bytes bytes;
    std::u32string replaced;  // also the strict answer when every code point is well-formed
    bool valid;
  };
  const std::vector<Row> rows = {
      {{}, U"", true},
      {{0x41, 0x7F}, U"A\x7F", true},
      {{0xC2, 0x80}, U"\u0080", true},
      {{0xDF, 0xBF}, U"\u07FF", true},
      {{0xE0, 0xA0, 0x80}, U"\u0800", true},
      {{0xED, 0x9F, 0xBF}, U"\uD7FF", true},
      {{0xEE, 0x80, 0x80}, U"\uE000", true},
      {{0xEF, 0xBF, 0xBF}, U"\uFFFF", true},
      {{0xF0, 0x90, 0x80, 0x80}, U"\U00010000", true},
      {{0xF4, 0x8F, 0xBF, 0xBF}, U"\U0010FFFF", true},
      // Bytes that start no sequence, overlong forms, surrogates and values above U+10FFFF: each
      // byte is a maximal subpart of its own, since no well-formed sequence starts that way.
      {{0x80}, {R}, false},
      {{0xBF, 0x41}, {R, U'A'}, false},
      {{0xC0, 0x80}, {R, R}, false},
      {{0xC1, 0xBF}, {R, R}, false},
      {{0xE0, 0x80, 0x80}, {R, R, R}, false},
      {{0xED, 0xA0, 0x80}, {R, R, R}, false},
      {{0xF0, 0x8F, 0xBF, 0xBF}, {R, R, R, R}, false},
      {{0xF4, 0x90, 0x80, 0x80}, {R, R, R, R}, false},
      {{0xF5, 0x80, 0x80, 0x80}, {R, R, R, R}, false},
      {{0xFF, 0xFE}, {R, R}, false},
      // A truncated sequence is one maximal subpart, at the end or before another byte.
      {{0xC2}, {R}, false},
      {{0xE1, 0x80}, {R}, false},
      {{0xF1, 0x80, 0x80}, {R}, false},
      {{0xE1, 0x80, 0x41}, {R, U'A'}, false},
      {{0xF1, 0x80, 0x80, 0xC2, 0x80}, {R, U'\u0080'}, false},
      {{0xC2, 0xC2, 0x80}, {R, U'\u0080'}, false},
      // The standard's own example of maximal subparts.
      {{0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
       {U'a', R, R, R, U'b', R, U'c', R, R, U'd'},
       false},
  };
  for (const Row& row : rows) {
    const std::string text = text_of(row.bytes);
    SCOPED_TRACE(::testing::PrintToString(row.bytes));
    EXPECT_EQ(is_valid_utf8(text), row.valid);
    EXPECT_EQ(decode_utf8_replacing(text), row.replaced);
    EXPECT_EQ(decode_utf8_strict(text), row.valid ? std::optional(row.replaced) : std::nullopt);
    EXPECT_EQ(to_valid_utf8(text), row.valid ? text : encode_utf8(row.replaced));
  }
}

TEST(Utf8, EveryStepFollowsTheTableOfWellFormedSequences) {
  // Every sequence of up to three bytes, and every four-byte sequence at the edges of the ranges:
  // one step of the decoder takes what the reference reading of the table takes.
  const auto check = [](const Bytes& bytes) {
    const Utf8Step step = decode_utf8_at(text_of(bytes), 0);
    const ReferenceStep expected = reference_step(bytes);
    if (step.length == expected.length && step.well_formed == expected.well_formed) return true;
    ADD_FAILURE() << ::testing::PrintToString(bytes) << " takes " << step.length;
    return false;
  };
  for (unsigned a = 0; a < 256; ++a) {
    if (!check({static_cast<std::uint8_t>(a)})) return;
    for (unsigned b = 0; b < 256; ++b) {
      if (!check({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)})) return;
      if (a < 0xC0) continue;  // a byte below C0 takes one byte whatever follows
      for (unsigned c = 0; c < 256; ++c) {
        const Bytes three = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                             static_cast<std::uint8_t>(c)};
        if (!check(three)) return;
      }
    }
  }
  const std::array<std::uint8_t, 8> edges = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
  for (unsigned lead = 0xF0; lead <= 0xF7; ++lead) {
    for (const auto b : edges) {
      for (const auto c : edges) {
        for (const auto d : edges) {
          if (!check({static_cast<std::uint8_t>(lead), b, c, d})) return;
        }
      }
    }
  }
}

TEST(Utf8, EveryScalarValueRoundTrips) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string encoded;
    append_utf8(encoded, c);
    const Utf8Step step = decode_utf8_at(encoded, 0);
    ASSERT_TRUE(step.well_formed && step.code_point == c && step.length == encoded.size())
        << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(utf16_length(encoded), c > 0xFFFF ? 2u : 1u);
    // The same code point from its UTF-16 form.
    std::vector<std::uint16_t> units;
    if (c > 0xFFFF) {
      units = {static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)),
               static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
    } else {
      units = {static_cast<std::uint16_t>(c)};
    }
    ASSERT_EQ(utf8_from_utf16(units), encoded) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(Utf8, UnpairedSurrogatesOfUtf16BecomeOneReplacementEach) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Row {
    std::vector<std::uint16_t> units;
    std::string utf8;
  };
  const std::vector<Row> rows = {
      {{}, ""},
      {{0x61, 0x0000, 0x62}, std::string("a\0b", 3)},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},  // a pair
      {{0xD83D}, r},                           // a high one at the end
      {{0xD83D, 0x61}, r + "a"},               // a high one before a non-surrogate
      {{0xD83D, 0xD83D, 0xDE00}, r + "\xF0\x9F\x98\x80"},
      {{0xDE00, 0xD83D}, r + r},  // a low one first
      {{0xDFFF, 0x61}, r + "a"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(utf8_from_utf16(row.units), row.utf8) << row.units.size();
  }
}

}  // namespace
}  // namespace orvel::support
