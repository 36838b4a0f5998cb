// The size check a URL Pattern component's expression passes before std::regex sees it
// (support/url_pattern_regexp_size.cpp). The input is the expression.
// - The check never crashes, and an expression it lets through is built by std::regex with the
//   flags URL Pattern uses, or refused with std::regex_error, without an overflow in the library's
//   reading of numbers (UndefinedBehaviorSanitizer watches the library's code, which is compiled
//   into this target) and within the run's time limit; it then matches in time too.
// - Bounded: in an expression without brackets or escapes, where every '{' starts a count, no
//   count that the check lets through copies an atom more than kMaxAddedAtoms + 1 times.
// - An expression with a back-reference ("\1" to "\9" outside brackets, where no backslash or
//   "\c" before it takes the backslash) is refused: the polynomial matcher refuses them only once
//   built.

#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include "fuzz_support.h"
#include "support/url_pattern_detail.h"

namespace {

using orvel::fuzz::check;
using orvel::support::url_pattern_detail::kMaxAddedAtoms;
using orvel::support::url_pattern_detail::regexp_within_limits;

// The flags of url_pattern.cpp: libstdc++'s polynomial matcher, which does not recurse per
// character.
constexpr std::regex::flag_type kFlags =
    std::regex::ECMAScript | std::regex_constants::__polynomial;

// The number of the digit run at `at`, saturated; `at` moves past it.
std::optional<std::uint64_t> digit_run(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  std::uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[at] - '0'),
                                    std::uint64_t{1} << 40);
  }
  if (at == start) return std::nullopt;
  return value;
}

// Every "{n", and the m of "{n,m", at most kMaxAddedAtoms + 1.
bool counts_within_limit(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '{') continue;
    ++at;
    const auto low = digit_run(text, at);
    if (low && *low > kMaxAddedAtoms + 1) return false;
    if (!low || at >= text.size() || text[at] != ',') continue;
    ++at;
    const auto high = digit_run(text, at);
    if (high && *high > kMaxAddedAtoms + 1) return false;
  }
  return true;
}

// A backslash and a digit 1-9 outside brackets, the backslash not itself escaped.
bool has_back_reference(std::string_view text) {
  bool in_brackets = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\') {
      if (at + 1 < text.size() && !in_brackets && text[at + 1] >= '1' && text[at + 1] <= '9')
        return true;
      // "\cX" names a control character by any X, a backslash too.
      at += at + 1 < text.size() && text[at + 1] == 'c' ? 2 : 1;
    } else if (text[at] == '[') {
      if (in_brackets) return false;  // a class name ("[:alpha:]"): left to the plain cases
      in_brackets = true;
    } else if (text[at] == ']') {
      in_brackets = false;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orvel::fuzz::text_of(data, size);
  const bool within = regexp_within_limits(text);
  check(regexp_within_limits(text) == within, "the check is deterministic");
  if (has_back_reference(text)) check(!within, "a back-reference is refused", text);
  if (!within) return 0;
  if (text.find_first_of("[\\") == std::string_view::npos) {
    check(counts_within_limit(text), "a count the check lets through is bounded", text);
  }
  try {
    const std::regex expression(text.begin(), text.end(), kFlags);
    (void)std::regex_match(text.begin(), text.end(), expression);
    (void)std::regex_match(std::string(64, 'a'), expression);
  } catch (const std::regex_error&) {
  }
  return 0;
}
