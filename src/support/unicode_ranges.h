#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

// Compiled-in sets of Unicode code points, as sorted lists of closed ranges. The tables are written
// by tools/unicode_ranges.cpp from the Unicode data of the ICU library it is built against.
namespace orvel::support {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// True when every range is well formed and ranges are sorted, apart and merged (the next one
// starts after a gap of at least one code point), with nothing beyond U+10FFFF.
constexpr bool sorted_and_apart(std::span<const CodePointRange> ranges) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].first > ranges[i].last || ranges[i].last > 0x10FFFF) return false;
    if (i + 1 < ranges.size() && ranges[i].last + 1 >= ranges[i + 1].first) return false;
  }
  return true;
}

constexpr bool in_ranges(std::span<const CodePointRange> ranges, char32_t c) {
  // The first range that ends at or after c holds c if it starts at or before it.
  const auto found = std::lower_bound(
      ranges.begin(), ranges.end(), c,
      [](const CodePointRange& range, char32_t value) { return range.last < value; });
  return found != ranges.end() && found->first <= c;
}

}  // namespace orvel::support
