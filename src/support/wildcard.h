#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"

namespace orvel::support {

// How a wildcard pattern reads its text. The defaults suit flat names (labels): case-sensitive,
// '*' and '?' match anything, '/' is the only separator. Windows paths set all three to the other
// value; URL lists that may spell "//" as "\\" set only `backslash_is_separator`.
struct WildcardOptions {
  // false: ASCII letters match either case; every other character matches only itself.
  bool case_sensitive = true;
  // true: '*', '?' and bracket expressions never match a separator, so that only a separator
  // written in the pattern, or "**", crosses one.
  bool literal_separator = false;
  // true: '\' is a separator as well as '/', and a separator in the pattern matches either one.
  // There is then no escape character: "[?]", "[*]", "[[]" and "[]]" stand for those characters.
  bool backslash_is_separator = false;
};

// A compiled glob, matched against a whole text, character (code point) by character.
//
// Syntax:
// - '*': any run of characters, the empty run included;
// - '?': any one character;
// - "[...]": one character among the listed characters and ranges ("a-z"); "[!...]" one that is
//   not among them. A ']' right after "[" or "[!" is a member, '-' first or last is a member;
//   a reversed range ("[z-a]") is an error;
// - "**": must form a whole component (alone between separators, or at either end of the
//   pattern). Followed by a separator it matches zero or more whole components ("a/**/b" matches
//   "a/b" and "a/x/y/b"); at the end it matches everything that follows ("a/**" matches "a/" and
//   "a/x/y", not "a"). Three '*' in a row, or "**" beside other characters, are errors;
// - any other character matches itself (see the options for letter case and separators).
// A leading '.' in a name gets no special treatment. Matching takes time proportional to the
// length of the text times the length of the pattern, whatever the pattern; a text that is not
// valid UTF-8 matches nothing.
class WildcardPattern {
 public:
  // Fails for an unclosed bracket expression, a reversed range, a misplaced "**", three '*' in a
  // row, or a pattern that is not valid UTF-8.
  [[nodiscard]] static Result<WildcardPattern> compile(std::string_view pattern,
                                                       WildcardOptions options = {});

  [[nodiscard]] bool matches(std::string_view text) const;

  [[nodiscard]] std::string_view text() const { return text_; }
  [[nodiscard]] const WildcardOptions& options() const { return options_; }

 private:
  enum class Kind : std::uint8_t {
    literal,
    separator,
    any_char,
    char_class,
    star,
    // "**" followed by a separator: nothing, or any text that ends with a separator.
    recursive_components,
    // "**" at the end of the pattern: any text.
    recursive_rest,
  };
  struct Token {
    Kind kind;
    char32_t ch = 0;                // literal
    std::uint32_t class_index = 0;  // char_class
  };
  struct CharClass {
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };
  class Parser;

  WildcardPattern() = default;
  [[nodiscard]] bool is_separator(char32_t c) const;
  [[nodiscard]] bool same_letter(char32_t pattern_char, char32_t c) const;
  [[nodiscard]] bool class_matches(const CharClass& cls, char32_t c) const;
  [[nodiscard]] bool token_accepts(const Token& token, char32_t c) const;

  std::string text_;
  WildcardOptions options_;
  std::vector<Token> tokens_;
  std::vector<CharClass> classes_;
  bool all_literal_ = false;  // plain letters only: matched letter by letter
};

}  // namespace orvel::support
