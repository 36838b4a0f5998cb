// The wildcard matcher against a reference reading of its documented syntax: the pattern is
// translated into an ECMAScript expression over code points and std::wregex decides. The first
// byte chooses the options; the pattern and the text follow, split at the first line feed. Both
// are kept short, since the reference backtracks.

#include <algorithm>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "support/utf8.h"
#include "support/wildcard.h"

namespace {

using orvel::fuzz::check;
using orvel::support::WildcardOptions;
using orvel::support::WildcardPattern;

constexpr std::size_t kMaxLength = 24;
constexpr std::size_t kMaxStars = 4;

bool is_letter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char32_t other_case(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 'a' && c <= 'z') return c - 32;
  return c;
}

// One code point as an expression literal, or as a member of a bracket expression.
std::wstring literal(char32_t c, bool in_class) {
  const std::wstring_view special = in_class ? L"\\]^-[" : L"\\^$.*+?()[]{}|/";
  std::wstring out;
  if (special.find(static_cast<wchar_t>(c)) != std::wstring_view::npos) out += L'\\';
  out += static_cast<wchar_t>(c);
  return out;
}

class Reference {
 public:
  Reference(std::u32string_view pattern, WildcardOptions options) : p_(pattern), options_(options) {
    separators_ = options.backslash_is_separator ? L"\\/\\\\" : L"\\/";
  }

  // The expression; none when the pattern has a form the reading below does not take.
  std::optional<std::wstring> translate() {
    std::wstring out;
    for (std::size_t i = 0; i < p_.size();) {
      const char32_t c = p_[i];
      if (c == '*' && i + 1 < p_.size() && p_[i + 1] == '*') {
        // "**" forms a whole component: followed by a separator it is any run of components
        // (nothing, or a text ending in a separator); at the end it is any text.
        i += 2;
        if (i == p_.size()) {
          out += L"[\\s\\S]*";
        } else {
          out += L"(?:[\\s\\S]*[" + separators_ + L"])?";
          ++i;
        }
      } else if (c == '*') {
        out += any() + L"*";
        ++i;
      } else if (c == '?') {
        out += any();
        ++i;
      } else if (c == '[') {
        auto bracket = bracket_expression(i);
        if (!bracket) return std::nullopt;
        out += *bracket;
      } else if (is_separator(c)) {
        out += L"[" + separators_ + L"]";
        ++i;
      } else {
        if (!options_.case_sensitive && is_letter(c)) {
          out += L"[" + literal(c, true) + literal(other_case(c), true) + L"]";
        } else {
          out += literal(c, false);
        }
        ++i;
      }
    }
    return out;
  }

 private:
  bool is_separator(char32_t c) const {
    return c == '/' || (c == '\\' && options_.backslash_is_separator);
  }

  std::wstring any() const {
    return options_.literal_separator ? L"[^" + separators_ + L"]" : L"[\\s\\S]";
  }

  // "[...]" or "[!...]": a ']' right after the opening is a member; "a-z" is a range. Letters
  // match either case when case is ignored; a separator never matches with literal separators.
  std::optional<std::wstring> bracket_expression(std::size_t& i) {
    std::size_t j = i + 1;
    const bool negated = j < p_.size() && p_[j] == '!';
    if (negated) ++j;
    const std::size_t close = p_.find(']', j + 1);
    if (close == std::u32string_view::npos) return std::nullopt;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (std::size_t k = j; k < close;) {
      if (k + 2 < close && p_[k + 1] == '-') {
        ranges.emplace_back(p_[k], p_[k + 2]);
        k += 3;
      } else {
        ranges.emplace_back(p_[k], p_[k]);
        ++k;
      }
    }
    i = close + 1;
    if (!options_.case_sensitive) {
      const auto listed = ranges;
      for (const auto& [low, high] : listed) {
        for (char32_t c = std::max<char32_t>(low, 'A'); c <= std::min<char32_t>(high, 'z'); ++c) {
          if (is_letter(c)) ranges.emplace_back(other_case(c), other_case(c));
        }
      }
    }
    std::wstring members;
    for (const auto& [low, high] : ranges) {
      members += literal(low, true);
      if (high != low) members += L"-" + literal(high, true);
    }
    const std::wstring never = options_.literal_separator ? separators_ : L"";
    if (negated) return L"[^" + members + never + L"]";
    const std::wstring set = members.empty() ? L"[^\\s\\S]" : L"[" + members + L"]";
    return never.empty() ? set : L"(?![" + never + L"])" + set;
  }

  std::u32string_view p_;
  WildcardOptions options_;
  std::wstring separators_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const WildcardOptions options{.case_sensitive = (data[0] & 1) != 0,
                                .literal_separator = (data[0] & 2) != 0,
                                .backslash_is_separator = (data[0] & 4) != 0};
  const std::string_view rest = orvel::fuzz::text_of(data + 1, size - 1);
  const std::size_t newline = rest.find('\n');
  if (newline == std::string_view::npos) return 0;
  const std::string_view pattern_text = rest.substr(0, newline);
  const std::string_view text = rest.substr(newline + 1);

  const auto pattern = WildcardPattern::compile(pattern_text, options);
  if (!pattern) return 0;
  const bool matched = pattern->matches(text);
  const auto code_points = orvel::support::decode_utf8_strict(text);
  if (!code_points) {
    check(!matched, "a text that is not UTF-8 matches nothing");
    return 0;
  }
  const auto pattern_points = orvel::support::decode_utf8_strict(pattern_text);
  if (pattern_points->size() > kMaxLength || code_points->size() > kMaxLength) return 0;
  if (std::ranges::count(*pattern_points, U'*') > static_cast<std::ptrdiff_t>(kMaxStars)) return 0;

  const auto expression = Reference(*pattern_points, options).translate();
  check(expression.has_value(), "the reference reads every pattern that compiles");
  const std::wregex reference(*expression, std::regex::ECMAScript);
  const std::wstring wide(code_points->begin(), code_points->end());
  check(std::regex_match(wide, reference) == matched, "the matcher agrees with the reference",
        std::string(pattern_text) + " ~ " + std::string(text));
  return 0;
}
