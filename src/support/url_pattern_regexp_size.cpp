// The size check a component's expression passes before std::regex sees it. libstdc++ reads every
// back-reference and every count of an expression into a `long` without an overflow check, and
// copies a counted atom once per count, so that a long digit run overflows inside the library and
// a large count makes an automaton that takes seconds to build and to run. The reader below
// follows libstdc++'s ECMAScript scanner (bits/regex_scanner.tcc) state for state: normal text,
// bracket expressions and counts, so it meets every digit run that scanner turns into a number.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/url_pattern_detail.h"

namespace orvel::support::url_pattern_detail {
namespace {

// Sizes saturate here, far above the limit, so that nested counts cannot overflow them.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
  return std::min(a + b, kSaturated);
}
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > kSaturated / b ? kSaturated : std::min(a * b, kSaturated);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct Sizes {
  std::uint64_t written = 0;   // atoms as the text spells them
  std::uint64_t expanded = 0;  // atoms once every count has copied its atom
};

class SizeReader {
 public:
  explicit SizeReader(std::string_view source) : source_(source) {}

  // None for a back-reference, and for a text the scanner refuses (std::regex would refuse it
  // too, but only after reading the numbers before the fault).
  std::optional<Sizes> run() {
    while (index_ < source_.size()) {
      if (!normal()) return std::nullopt;
    }
    if (groups_.size() != 1) return std::nullopt;
    return Sizes{written_, groups_.back().expanded};
  }

 private:
  // The atoms of one group so far, and the last of them (what a count copies).
  struct Group {
    std::uint64_t expanded = 0;
    std::uint64_t last = 0;
  };

  bool at_end() const { return index_ >= source_.size(); }
  char next() { return source_[index_++]; }

  void atom(std::uint64_t expanded) {
    ++written_;
    Group& group = groups_.back();
    group.expanded = plus(group.expanded, expanded);
    group.last = expanded;
  }

  bool normal() {
    switch (next()) {
      case '\\':
        if (!escape()) return false;
        atom(1);
        return true;
      case '[':
        if (!bracket()) return false;
        atom(1);
        return true;
      case '{':
        return count();
      case '(':
        if (!at_end() && source_[index_] == '?') {
          ++index_;
          if (at_end() ||
              (source_[index_] != ':' && source_[index_] != '=' && source_[index_] != '!')) {
            return false;
          }
          ++index_;
        }
        groups_.emplace_back();
        return true;
      case ')': {
        if (groups_.size() == 1) return false;
        const std::uint64_t inner = groups_.back().expanded;
        groups_.pop_back();
        atom(plus(inner, 1));
        return true;
      }
      case '|':
        groups_.back().last = 0;
        return true;
      case '*':
      case '+':
      case '?':
        return true;
      default:
        atom(1);
        return true;
    }
  }

  // After a backslash, in normal text and in brackets alike.
  bool escape() {
    if (at_end()) return false;
    const char c = next();
    if (c >= '1' && c <= '9') return false;  // a back-reference ("\0" is the NUL character)
    if (c == 'c') {
      if (at_end()) return false;
      ++index_;
    } else if (c == 'x' || c == 'u') {
      for (int n = c == 'x' ? 2 : 4; n > 0; --n) {
        if (at_end() || !is_hex_digit(next())) return false;
      }
    }
    return true;
  }

  // After '[': up to the first ']' that no backslash escapes and no "[:", "[." or "[=" class name
  // holds.
  bool bracket() {
    if (!at_end() && source_[index_] == '^') ++index_;
    while (true) {
      if (at_end()) return false;
      const char c = next();
      if (c == ']') return true;
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c == '[') {
        if (at_end()) return false;
        const char kind = source_[index_];
        if (kind != '.' && kind != ':' && kind != '=') continue;
        // The name runs to the first `kind`, which a ']' must follow.
        const auto end = source_.find(kind, index_ + 1);
        if (end == std::string_view::npos || end + 1 >= source_.size() || source_[end + 1] != ']') {
          return false;
        }
        index_ = end + 2;
      }
    }
  }

  // A digit run, its value saturated: libstdc++ reads any number of digits.
  std::optional<std::uint64_t> number() {
    if (at_end() || !is_digit(source_[index_])) return std::nullopt;
    std::uint64_t value = 0;
    while (!at_end() && is_digit(source_[index_])) {
      value = plus(times(value, 10), static_cast<std::uint64_t>(next() - '0'));
    }
    return value;
  }

  // After '{': "n}", "n,}" or "n,m}". The last atom is copied n times, n + 1 times (the loop's own
  // copy), or m times; an atom counted {0} is still built once.
  bool count() {
    const auto low = number();
    if (!low) return false;
    std::uint64_t copies = *low;
    if (!at_end() && source_[index_] == ',') {
      ++index_;
      const auto high = number();
      copies = high ? std::max(*low, *high) : plus(*low, 1);
    }
    if (at_end() || next() != '}') return false;
    Group& group = groups_.back();
    const std::uint64_t counted =
        times(std::max<std::uint64_t>(group.last, 1), std::max<std::uint64_t>(copies, 1));
    group.expanded = plus(group.expanded - std::min(group.expanded, group.last), counted);
    group.last = counted;
    return true;
  }

  std::string_view source_;
  std::size_t index_ = 0;
  std::uint64_t written_ = 0;
  std::vector<Group> groups_{Group{}};
};

}  // namespace

bool regexp_within_limits(std::string_view regexp_source) {
  const auto sizes = SizeReader(regexp_source).run();
  return sizes && sizes->expanded <= sizes->written + kMaxAddedAtoms;
}

}  // namespace orvel::support::url_pattern_detail
