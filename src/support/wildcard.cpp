/*
 * Compiles a glob into a flat list of tokens and matches whole texts against it. compile decodes
 * the pattern strictly and lets Parser append the tokens. Each bracket expression is kept in
 * classes_ and referred to by index, and compile records whether every token is a literal. matches
 * either compares letter by letter or simulates the token automaton as a set of states advanced
 * once per code point, with token_accepts applying the options.
 */
#include "support/wildcard.h"

#include "support/ascii.h"
#include "support/utf8.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace orvel::support {

namespace {

char32_t ascii_other_case(char32_t c) {
  return c >= 'A' && c <= 'Z' ? ascii_lower(c) : ascii_upper(c);
}

}  // namespace

// Walks the decoded pattern with the cursor i_, each branch consuming its element and pushing
// tokens straight into out_; the first failure ends the parse.
class WildcardPattern::Parser {
 public:
  Parser(WildcardPattern& out, std::u32string_view pattern) : out_(out), p_(pattern) {}

  Status run() {
    while (i_ < p_.size()) {
      const char32_t c = p_[i_];
      if (c == '*') {
        if (auto status = star(); !status) return status;
      } else if (c == '?') {
        out_.tokens_.push_back({Kind::any_char});
        ++i_;
      } else if (c == '[') {
        if (auto status = bracket(); !status) return status;
      } else if (is_separator(c)) {
        out_.tokens_.push_back({Kind::separator});
        ++i_;
      } else {
        out_.tokens_.push_back({Kind::literal, c});
        ++i_;
      }
    }
    return Unit{};
  }

 private:
  [[nodiscard]] bool is_separator(char32_t c) const { return out_.is_separator(c); }

  Status fail(std::string_view reason) const {
    return make_error("invalid wildcard pattern `" + out_.text_ + "`: " + std::string(reason));
  }

  Status star() {
    const std::size_t start = i_;
    while (i_ < p_.size() && p_[i_] == '*') ++i_;
    const std::size_t count = i_ - start;
    if (count == 1) {
      out_.tokens_.push_back({Kind::star});
      return Unit{};
    }
    if (count > 2) return fail("a wildcard is either `*` or `**`");
    const bool starts_component = start == 0 || is_separator(p_[start - 1]);
    if (!starts_component) return fail("`**` must form a whole path component");
    if (i_ == p_.size()) {
      out_.tokens_.push_back({Kind::recursive_rest});
      return Unit{};
    }
    if (!is_separator(p_[i_])) return fail("`**` must form a whole path component");
    ++i_;  // the separator belongs to the "**" component
    out_.tokens_.push_back({Kind::recursive_components});
    return Unit{};
  }

  Status bracket() {
    std::size_t j = i_ + 1;
    CharClass cls;
    if (j < p_.size() && p_[j] == '!') {
      cls.negated = true;
      ++j;
    }
    // A ']' that comes first is a member, so the class ends at the next ']' after it.
    const std::size_t members_start = j;
    // For "[]a]": members_start is 1, the search starts at 2 and finds the close at 3, so the
    // members are "]a".
    const std::size_t close = p_.find(']', members_start + 1);
    if (members_start >= p_.size() || close == std::u32string_view::npos) {
      return fail("unclosed `[`");
    }
    const std::u32string_view members = p_.substr(members_start, close - members_start);
    for (std::size_t k = 0; k < members.size();) {
      // A '-' with no member after it is taken singly: in "[a-]" the test fails at k 0, so 'a' and
      // '-' are both members.
      if (k + 2 < members.size() && members[k + 1] == '-') {
        if (members[k] > members[k + 2]) return fail("reversed range in `[...]`");
        cls.ranges.emplace_back(members[k], members[k + 2]);
        k += 3;
      } else {
        cls.ranges.emplace_back(members[k], members[k]);
        ++k;
      }
    }
    out_.tokens_.push_back({Kind::char_class, 0, static_cast<std::uint32_t>(out_.classes_.size())});
    out_.classes_.push_back(std::move(cls));
    i_ = close + 1;
    return Unit{};
  }

  WildcardPattern& out_;
  std::u32string_view p_;
  std::size_t i_ = 0;
};

Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern,
                                                 WildcardOptions options) {
  WildcardPattern out;
  out.text_ = std::string(pattern);
  out.options_ = options;
  const auto decoded = decode_utf8_strict(pattern);
  if (!decoded) {
    return make_error("invalid wildcard pattern `" + out.text_ + "`: not valid UTF-8");
  }
  if (auto status = Parser(out, *decoded).run(); !status) return std::move(status).error();
  // Also true for an empty pattern, which then matches only the empty text, through the
  // letter-by-letter path.
  out.all_literal_ = std::ranges::all_of(
      out.tokens_, [](const Token& token) { return token.kind == Kind::literal; });
  return out;
}

bool WildcardPattern::is_separator(char32_t c) const {
  return c == '/' || (c == '\\' && options_.backslash_is_separator);
}

bool WildcardPattern::same_letter(char32_t pattern_char, char32_t c) const {
  return pattern_char == c ||
         (!options_.case_sensitive && ascii_lower(pattern_char) == ascii_lower(c));
}

bool WildcardPattern::class_matches(const CharClass& cls, char32_t c) const {
  // Under literal_separator a separator fails even a negated class, so "[!a]" never matches '/'.
  if (options_.literal_separator && is_separator(c)) return false;
  const auto in_ranges = [&](char32_t x) {
    return std::any_of(cls.ranges.begin(), cls.ranges.end(),
                       [x](const auto& range) { return range.first <= x && x <= range.second; });
  };
  // Ignoring case, a character is also looked up in its other case, so "[A-Z]" admits 'q'.
  const bool listed = in_ranges(c) || (!options_.case_sensitive && in_ranges(ascii_other_case(c)));
  return listed != cls.negated;
}

bool WildcardPattern::token_accepts(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Kind::literal:
      return same_letter(token.ch, c);
    case Kind::separator:
      return is_separator(c);
    case Kind::any_char:
    case Kind::star:
      return !(options_.literal_separator && is_separator(c));
    case Kind::char_class:
      return class_matches(classes_[token.class_index], c);
    case Kind::recursive_components:
    case Kind::recursive_rest:
      // matches handles recursive_components itself without calling here, so in the simulation
      // only recursive_rest reaches this case.
      return true;
  }
  return false;
}

// A simulation of the pattern's automaton: `at[i]` says that the tokens before i have matched
// the text read so far, `inside[i]` that a "**/" token i has begun to read a run of components.
// Each character costs one pass over the tokens, so no pattern can make matching explode.
bool WildcardPattern::matches(std::string_view text) const {
  // A pattern of plain letters ("main", say) against ASCII text reads one letter per token: no
  // automaton, nothing allocated. The access check of every call meets such patterns.
  const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  // An all-literal pattern has one token per code point and ASCII text one byte per code point, so
  // the sizes compare directly; "main" against "Main" passes only when case is ignored.
  if (all_literal_ && std::ranges::all_of(text, is_ascii)) {
    if (text.size() != tokens_.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!same_letter(tokens_[i].ch, static_cast<char32_t>(text[i]))) return false;
    }
    return true;
  }
  const auto decoded = decode_utf8_strict(text);
  if (!decoded) return false;
  const std::size_t n = tokens_.size();
  std::vector<char> at(n + 1, 0);
  std::vector<char> inside(n, 0);
  std::vector<char> next_at(n + 1, 0);
  std::vector<char> next_inside(n, 0);

  // Tokens that can match nothing let the state move on without reading.
  const auto close_over_empty = [&](std::vector<char>& state) {
    for (std::size_t i = 0; i < n; ++i) {
      const Kind kind = tokens_[i].kind;
      if (state[i] && (kind == Kind::star || kind == Kind::recursive_components ||
                       kind == Kind::recursive_rest)) {
        state[i + 1] = 1;
      }
    }
  };

  at[0] = 1;
  close_over_empty(at);
  for (const char32_t c : *decoded) {
    std::fill(next_at.begin(), next_at.end(), 0);
    std::fill(next_inside.begin(), next_inside.end(), 0);
    bool alive = false;
    for (std::size_t i = 0; i < n; ++i) {
      const Token& token = tokens_[i];
      if (token.kind == Kind::recursive_components) {
        if (at[i] || inside[i]) {
          next_inside[i] = 1;
          if (is_separator(c)) next_at[i + 1] = 1;
          alive = true;
        }
        continue;
      }
      if (!at[i] || !token_accepts(token, c)) continue;
      // Star and recursive_rest loop on themselves, while every other token moves on by one.
      const bool stays = token.kind == Kind::star || token.kind == Kind::recursive_rest;
      next_at[stays ? i : i + 1] = 1;
      alive = true;
    }
    if (!alive) return false;
    // The closure runs after each step too, so a star reached by this character also opens the
    // token after it.
    close_over_empty(next_at);
    at.swap(next_at);
    inside.swap(next_inside);
  }
  return at[n] != 0;
}

}  // namespace orvel::support
