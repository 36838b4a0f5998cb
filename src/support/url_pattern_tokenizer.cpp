// The URL pattern tokenizer.

#include <string>
#include <utility>

#include "support/ascii.h"
#include "support/url_pattern_detail.h"

#include "support/utf8.h"

namespace orvel::support::url_pattern_detail {

namespace {

// Group names are identifiers. Only the ASCII part of the identifier classes is known here: a
// non-ASCII code point ends a name.
bool is_valid_name_code_point(char32_t c, bool first) {
  if (is_ascii_alpha(c) || c == '$' || c == '_') return true;
  return !first && c >= '0' && c <= '9';
}

// Reads the input one code point at a time. index_ is where the current token starts, next_index_
// is just past the code point held in code_point_, and every add_token moves index_ to where the
// next token begins.
class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  // Each pass rereads the code point at index_ and hands it to step, which must move index_
  // forward. In strict mode the first error returned ends the run. The closing end token has an
  // empty value and sits at the input's length.
  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek_and_get_next_code_point(index_);
      if (auto status = step(); !status) return std::move(status).error();
    }
    add_token_with_default_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  Status step() {
    const std::size_t length = input_.size();
    switch (code_point_) {
      case '*':
        add_token_with_default_position_and_length(TokenType::asterisk);
        return Unit{};
      case '+':
      case '?':
        add_token_with_default_position_and_length(TokenType::other_modifier);
        return Unit{};
      case '\\': {
        // A backslash as the last code point has nothing to escape. The error piece is the
        // backslash alone, because next_index_ is index_ + 1.
        if (index_ == length - 1) return tokenizing_error(next_index_, index_);
        const std::size_t escaped_index = next_index_;
        get_next_code_point();
        // The token spans the backslash and the escaped code point, but its value holds only the
        // escaped one.
        add_token_with_default_length(TokenType::escaped_char, next_index_, escaped_index);
        return Unit{};
      }
      case '{':
        add_token_with_default_position_and_length(TokenType::open);
        return Unit{};
      case '}':
        add_token_with_default_position_and_length(TokenType::close);
        return Unit{};
      case ':':
        return name();
      case '(':
        return regexp();
      default:
        add_token_with_default_position_and_length(TokenType::character);
        return Unit{};
    }
  }

  // Collects identifier code points after the ':' and stops at the first one that fails the test.
  // For ":" at the end, or ":-", the name is empty, and the error piece is the ':' alone.
  Status name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next_code_point(name_position);
      if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
      name_position = next_index_;
    }
    if (name_position <= name_start) return tokenizing_error(name_start, index_);
    add_token_with_default_length(TokenType::name, name_position, name_start);
    return Unit{};
  }

  // Scans to the ')' that balances the opening '(' while keeping depth. The rules are: ASCII only,
  // no '?' right after the opening '(', and a backslash takes the next code point with it. Every
  // error piece is the opening '(' alone.
  Status regexp() {
    const std::size_t length = input_.size();
    int depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    while (regexp_position < length) {
      seek_and_get_next_code_point(regexp_position);
      if (code_point_ > 0x7F) return tokenizing_error(regexp_start, index_);
      if (regexp_position == regexp_start && code_point_ == '?') {
        return tokenizing_error(regexp_start, index_);
      }
      if (code_point_ == '\\') {
        if (regexp_position == length - 1) return tokenizing_error(regexp_start, index_);
        get_next_code_point();
        if (code_point_ > 0x7F) return tokenizing_error(regexp_start, index_);
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == ')') {
        if (--depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == '(') {
        ++depth;
        if (regexp_position == length - 1) return tokenizing_error(regexp_start, index_);
        const std::size_t temporary_position = next_index_;
        get_next_code_point();
        // Only non-capturing groups may nest: the pattern's own groups are numbered.
        if (code_point_ != '?') return tokenizing_error(regexp_start, index_);
        // Steps back so the peeked '?' is read again on the next pass, where it is no longer at
        // regexp_start.
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    // The input ran out before the group closed, for example "(a(?:b)".
    if (depth != 0) return tokenizing_error(regexp_start, index_);
    // regexp_position is just past the closing ')', so one is taken off. For "(a)": index_ 0,
    // start 1, position 3, length 3 - 1 - 1 = 1, value "a". For "()" the length is 0, which is
    // refused.
    const std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) return tokenizing_error(regexp_start, index_);
    add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
    return Unit{};
  }

  void get_next_code_point() { code_point_ = input_[next_index_++]; }

  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    // The token records where its piece starts (index_), not where its value starts.
    tokens_.push_back({type, index_, encode_utf8(input_.substr(value_position, value_length))});
    index_ = next_position;
  }

  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // Strict: the pattern is refused. Lenient: the piece becomes an invalid-char token and
  // tokenizing goes on after it.
  Status tokenizing_error(std::size_t next_position, std::size_t value_position) {
    if (policy_ == TokenizePolicy::strict) {
      return make_error("invalid pattern syntax at code point " + std::to_string(value_position));
    }
    // The invalid-char token holds the offending piece, and tokenizing resumes at next_position.
    add_token_with_default_length(TokenType::invalid_char, next_position, value_position);
    return Unit{};
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace orvel::support::url_pattern_detail
