/*
 * Reads JSON text strictly into nlohmann::json with one recursive-descent Reader that walks the
 * text byte by byte. The Reader tracks its position and nesting depth and, when a callback needs
 * it, the path of member names and array indices down to the value being read. The first failure
 * records a description with a line and a column, and from then on every reader method returns
 * false up the call chain; `run` turns that into the JsonReadResult. Callbacks can refuse
 * duplicate keys or any value, and `keep_values` can drop values so that only the checks run.
 * Numbers become 64-bit integers where they fit and doubles otherwise.
 */
#include "support/strict_json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "support/utf8.h"

namespace orvel::support {

namespace {

// Arrays and objects may nest this deep; one level more is refused.
constexpr int kMaxDepth = 127;
// `peek` answers bytes as unsigned char values from 0 to 255, so -1 can mark the end without
// clashing with any byte.
constexpr int kEof = -1;

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decimal order of magnitude of an unsigned number text (digits, '.', exponent): positive when
// the value is at least 1. Saturates instead of overflowing for absurd exponents.
std::int64_t decimal_magnitude(std::string_view number) {
  // The result is the number of digits before the point, or minus the zeros just after it, plus
  // the exponent: "123.4" gives 3, "0.5" gives 0 and "0.005" gives -2. So a value x satisfies
  // 10^(m-1) <= x < 10^m.
  const std::size_t exp_at = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exp_at);
  std::int64_t exponent = 0;
  if (exp_at != std::string_view::npos) {
    std::size_t k = exp_at + 1;
    const bool negative = number[k] == '-';
    if (number[k] == '+' || number[k] == '-') ++k;
    for (; k < number.size(); ++k) {
      // The exponent stops growing at 10^12, so a long exponent text cannot overflow 64 bits.
      exponent = std::min<std::int64_t>(exponent * 10 + (number[k] - '0'), 1'000'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first_nonzero = mantissa.find_first_of("123456789");
  // A mantissa of only zeros takes the lowest value, so it never counts as 1 or more.
  if (first_nonzero == std::string_view::npos) return std::numeric_limits<std::int64_t>::min();
  // Digits before the point count up, zeros after it count down.
  const auto position = static_cast<std::int64_t>(point) - static_cast<std::int64_t>(first_nonzero);
  return (first_nonzero < point ? position : position + 1) + exponent;
}

class Reader {
 public:
  // `tracking_` is decided once: the path is kept only when some callback will read it.
  Reader(std::string_view text, const JsonReadOptions& options)
      : s_(text), options_(options), tracking_(options.on_duplicate_key || options.check_value) {}

  // One value and then only whitespace: "1 2" fails with "trailing characters" at column 3.
  JsonReadResult run() {
    nlohmann::json value;
    if (!read_value(value)) return std::move(*error_);
    if (skip_whitespace() != kEof) {
      fail_peeked("trailing characters");
      return std::move(*error_);
    }
    return value;
  }

 private:
  // Failures at the current position: the byte just taken in is the last one counted.
  bool fail_consumed(std::string description) { return fail_at(i_, std::move(description)); }
  // Failures at the byte the reader looked at without taking it: that byte is counted too.
  bool fail_peeked(std::string description) {
    // The bound keeps a look past the end at the text's length.
    return fail_at(std::min(s_.size(), i_ + 1), std::move(description));
  }

  bool fail_at(std::size_t position, std::string description) {
    const std::string_view read = s_.substr(0, position);
    const std::size_t last_break = read.rfind('\n');
    const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
    error_ = JsonError{std::move(description),
                       1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n')),
                       position - line_start};
    return false;
  }

  // The cast to unsigned char keeps bytes of 0x80 and above positive.
  int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : kEof; }

  int skip_whitespace() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++i_;
    }
    return peek();
  }

  // One value and, when asked, its check.
  bool read_value(nlohmann::json& out) {
    if (!read_bare_value(out)) return false;
    // The root has an empty path, so a `check_depth` of 0 checks only the root. A value is checked
    // after it is fully read, so a container's children are checked before the container.
    if (!options_.check_value || path_.size() > options_.check_depth) return true;
    // A refusal is placed just past the refused value.
    if (auto refusal = options_.check_value(path_, out)) return fail_consumed(std::move(*refusal));
    return true;
  }

  bool read_bare_value(nlohmann::json& out) {
    switch (skip_whitespace()) {
      case kEof:
        return fail_peeked("EOF while parsing a value");
      case 'n':
        // `out` is set before the letters are checked, but on failure the error is what `run`
        // returns.
        out = nullptr;
        return read_ident("null");
      case 't':
        out = true;
        return read_ident("true");
      case 'f':
        out = false;
        return read_ident("false");
      case '-':
        ++i_;
        return read_number(false, out);
      case '"': {
        ++i_;
        std::string text;
        if (!read_string(text)) return false;
        out = std::move(text);
        return true;
      }
      case '[':
        return read_array(out);
      case '{':
        return read_object(out);
      default:
        // Only '-' or a digit starts a number; a leading '+' or '.' falls to "expected value".
        if (is_digit(peek())) return read_number(true, out);
        return fail_peeked("expected value");
    }
  }

  bool read_ident(std::string_view word) {
    // The switch already matched the first letter, so only the rest is compared: "nul" fails at
    // EOF and "nulx" fails as "expected ident".
    ++i_;  // the first letter, already seen
    for (const char expected : word.substr(1)) {
      if (i_ == s_.size()) return fail_consumed("EOF while parsing a value");
      if (s_[i_++] != expected) return fail_consumed("expected ident");
    }
    return true;
  }

  bool enter_nesting() {
    // The depth grows before the test, so 127 nested openings pass and the 128th fails; that
    // failure's position counts the bracket.
    if (++depth_ > kMaxDepth) return fail_peeked("recursion limit exceeded");
    ++i_;  // the '[' or '{'
    return true;
  }

  bool read_array(nlohmann::json& out) {
    if (!enter_nesting()) return false;
    out = nlohmann::json::array();
    // `count` is the element's index on the path.
    std::size_t count = 0;
    for (bool first = true;; first = false) {
      int c = skip_whitespace();
      if (c == kEof) return fail_peeked("EOF while parsing a list");
      if (c == ']') break;
      if (!first) {
        if (c != ',') return fail_peeked("expected `,` or `]`");
        ++i_;
        c = skip_whitespace();
        // "[1,]" fails here as "trailing comma".
        if (c == ']') return fail_peeked("trailing comma");
        if (c == kEof) return fail_peeked("EOF while parsing a value");
      }
      nlohmann::json element;
      // The path step is pushed before the element and popped after it. A failure skips the pop,
      // which does no harm because reading stops at once.
      if (tracking_) path_.emplace_back(count);
      if (!read_value(element)) return false;
      if (tracking_) path_.pop_back();
      // Without `keep_values` each element is still read and checked, and then dropped.
      if (options_.keep_values) out.push_back(std::move(element));
      ++count;
    }
    // Steps past ']' and leaves the level that `enter_nesting` entered.
    ++i_;
    --depth_;
    return true;
  }

  bool read_object(nlohmann::json& out) {
    if (!enter_nesting()) return false;
    out = nlohmann::json::object();
    for (bool first = true;; first = false) {
      int c = skip_whitespace();
      if (c == kEof) return fail_peeked("EOF while parsing an object");
      if (c == '}') break;
      if (!first) {
        if (c != ',') return fail_peeked("expected `,` or `}`");
        ++i_;
        c = skip_whitespace();
      }
      // Only reachable after a comma, because a '}' in the first place already ended the loop.
      if (c == '}') return fail_peeked("trailing comma");
      if (c == kEof) return fail_peeked("EOF while parsing a value");
      if (c != '"') return fail_peeked("key must be a string");
      ++i_;
      std::string key;
      if (!read_string(key)) return false;
      // A duplicate is found by looking up the key in `out`. The callback gets the containing
      // object's path, and a refusal is placed just past the key's closing quote.
      if (options_.on_duplicate_key && out.contains(key)) {
        if (auto refusal = options_.on_duplicate_key(path_, key))
          return fail_consumed(std::move(*refusal));
      }
      c = skip_whitespace();
      if (c == kEof) return fail_peeked("EOF while parsing an object");
      if (c != ':') return fail_peeked("expected `:`");
      ++i_;
      nlohmann::json value;
      if (tracking_) path_.emplace_back(std::string_view(key));
      if (!read_value(value)) return false;
      if (tracking_) path_.pop_back();
      // When a duplicate is allowed, the later value replaces the earlier one.
      if (options_.keep_values) out[key] = std::move(value);
    }
    ++i_;
    --depth_;
    return true;
  }

  // After the opening quote; leaves the reader after the closing one.
  bool read_string(std::string& out) {
    while (true) {
      // Bytes that need no handling are copied in runs with one append each.
      const std::size_t run_start = i_;
      while (i_ < s_.size()) {
        const auto c = static_cast<unsigned char>(s_[i_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++i_;
      }
      out.append(s_.substr(run_start, i_ - run_start));
      // The reader stops at a quote, a backslash or a byte below 0x20; only the backslash leads on
      // to an escape.
      if (i_ == s_.size()) return fail_consumed("EOF while parsing a string");
      const char c = s_[i_++];
      if (c == '"') break;
      if (c != '\\') {
        return fail_consumed("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (!read_escape(out)) return false;
    }
    // Escapes only ever add whole sequences, so checking the result checks the raw bytes.
    if (!is_valid_utf8(out)) return fail_consumed("invalid unicode code point");
    return true;
  }

  bool read_escape(std::string& out) {
    if (i_ == s_.size()) return fail_consumed("EOF while parsing a string");
    switch (s_[i_++]) {
      case '"':
        out.push_back('"');
        return true;
      case '\\':
        out.push_back('\\');
        return true;
      case '/':
        out.push_back('/');
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        return read_unicode_escape(out);
      default:
        return fail_consumed("invalid escape");
    }
  }

  // Reads exactly four hex digits of either case, most significant first.
  bool read_hex4(char32_t& value) {
    value = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ == s_.size()) return fail_consumed("EOF while parsing a string");
      const int digit = hex_value(static_cast<unsigned char>(s_[i_++]));
      if (digit < 0) return fail_consumed("invalid escape");
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return true;
  }

  // After "\u". A trailing surrogate that comes first is reported as a lone leading one, as the
  // description list has no other word for it.
  bool read_unicode_escape(std::string& out) {
    char32_t first = 0;
    if (!read_hex4(first)) return false;
    // A trailing surrogate cannot come first.
    if (first >= 0xDC00 && first <= 0xDFFF) {
      return fail_consumed("lone leading surrogate in hex escape");
    }
    // Anything outside the surrogate range is one code point on its own.
    if (first < 0xD800 || first > 0xDBFF) {
      append_utf8(out, first);
      return true;
    }
    for (const char expected : {'\\', 'u'}) {
      if (i_ == s_.size()) return fail_consumed("EOF while parsing a string");
      if (s_[i_++] != expected) return fail_consumed("unexpected end of hex escape");
    }
    char32_t second = 0;
    if (!read_hex4(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) {
      return fail_consumed("lone leading surrogate in hex escape");
    }
    append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
    return true;
  }

  // At the first digit; a '-' has been taken already when `positive` is false.
  bool read_number(bool positive, nlohmann::json& out) {
    // `start` includes the '-', so the number text keeps its sign.
    const std::size_t start = positive ? i_ : i_ - 1;
    if (i_ == s_.size()) return fail_consumed("EOF while parsing a value");
    const char lead = s_[i_++];
    // A zero cannot be followed by another digit: "01" fails, while "0.5" and "0e1" pass.
    if (lead == '0') {
      if (is_digit(peek())) return fail_peeked("invalid number");
    } else if (is_digit(lead)) {
      while (is_digit(peek())) ++i_;
    } else {
      return fail_consumed("invalid number");
    }
    const std::size_t integer_end = i_;
    if (peek() == '.') {
      ++i_;
      if (!is_digit(peek())) {
        // "1." fails, at EOF or at the byte that follows.
        return fail_peeked(peek() == kEof ? "EOF while parsing a value" : "invalid number");
      }
      while (is_digit(peek())) ++i_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (i_ == s_.size()) return fail_consumed("EOF while parsing a value");
      if (!is_digit(static_cast<unsigned char>(s_[i_++]))) return fail_consumed("invalid number");
      while (is_digit(peek())) ++i_;
    }
    const std::string_view text = s_.substr(start, i_ - start);
    // Only a number with no fraction and no exponent tries the integer path. Digits beyond 64
    // bits, such as 18446744073709551616, fall back to a double.
    if (i_ == integer_end && make_integer(text, positive, out)) return true;
    return make_double(text, out);
  }

  // False when the digits do not fit 64 bits.
  static bool make_integer(std::string_view text, bool positive, nlohmann::json& out) {
    std::uint64_t magnitude = 0;
    const std::string_view digits = positive ? text : text.substr(1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
    // This is 2^63, the largest magnitude a negative int64 can hold.
    constexpr auto kMinMagnitude =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    if (positive) {
      out = magnitude;
    } else if (magnitude == 0) {
      // "-0" becomes the double -0.0 so that its sign is kept.
      out = -0.0;  // an integer cannot keep the sign
    } else if (magnitude <= kMinMagnitude) {
      // The unsigned subtraction wraps, and the conversion gives the negative value; 2^63 becomes
      // INT64_MIN.
      out = static_cast<std::int64_t>(0 - magnitude);
    } else {
      return false;
    }
    return true;
  }

  bool make_double(std::string_view text, nlohmann::json& out) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // From the magnitude, a value of 1 or more is an overflow and is refused, while a smaller one
    // has underflowed: "1e400" fails, and "1e-400" becomes 0.0.
    if (ec == std::errc::result_out_of_range) {
      if (decimal_magnitude(text[0] == '-' ? text.substr(1) : text) > 0) {
        return fail_consumed("number out of range");
      }
      // An underflow keeps its sign: "-1e-400" gives -0.0.
      value = text[0] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc{} || end != text.data() + text.size()) {
      return fail_consumed("invalid number");  // not reached: the grammar was checked above
    }
    out = value;
    return true;
  }

  std::string_view s_;
  const JsonReadOptions& options_;
  const bool tracking_;             // the callbacks want to know where a value sits
  std::vector<JsonPathStep> path_;  // to the value being read, while tracking
  // `i_` is the count of bytes taken so far, which is what `fail_consumed` reports.
  std::size_t i_ = 0;
  int depth_ = 0;
  // Set by the first failure; `run` returns it whenever a read returns false.
  std::optional<JsonError> error_;
};

}  // namespace

std::string JsonError::message() const {
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

JsonReadOptions refuse_duplicate_keys() {
  // Sets only the duplicate-key callback, which refuses every duplicate and names the key in its
  // message.
  return JsonReadOptions{
      .on_duplicate_key = [](JsonPath, std::string_view key) -> std::optional<std::string> {
        return "duplicate field `" + std::string(key) + "`";
      }};
}

// Each call gets a fresh Reader, so no position, depth or path carries over between texts.
JsonReadResult read_json(std::string_view text, const JsonReadOptions& options) {
  return Reader(text, options).run();
}

Result<nlohmann::json> parse_json(std::string_view text, const JsonReadOptions& options) {
  auto result = read_json(text, options);
  // The line and column survive only inside the message text.
  if (auto* error = std::get_if<JsonError>(&result)) return make_error(error->message());
  return std::move(std::get<nlohmann::json>(result));
}

}  // namespace orvel::support
