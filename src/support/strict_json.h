#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace orvel::support {

// Why and where a text is not one JSON value.
//
// Position rule: `line` counts from 1 (only LF ends a line); `column` is the number of bytes of
// that line the reader had taken in when it gave up, the offending byte included. So:
// - an unexpected byte is counted: "[1,]" is "trailing comma" at the ']' (column 4), "{\"a\" 1}"
//   "expected `:`" at the '1' (column 6), "[1 2]" "expected `,` or `]`" at the '2';
// - a text that ends too early counts every byte: "[1," is "EOF while parsing a value" at column
//   3, the empty text column 0;
// - a number that is too large is reported at its last byte ("[1e400]": column 6);
// - a string whose bytes are not valid UTF-8 is "invalid unicode code point" at its closing
//   quote: the reader checks a string's text once it has read the whole string;
// - in a "\u" escape each hex digit is a byte of its own: a bad digit is "invalid escape" at that
//   digit; an escaped leading surrogate that is not followed by "\u" is "unexpected end of hex
//   escape" at the first byte that differs; a surrogate escape without its partner is "lone
//   leading surrogate in hex escape" at the last digit of the escape that is wrong;
// - the 128th level of nesting is "recursion limit exceeded" at its '[' or '{'.
struct JsonError {
  std::string description;
  std::size_t line = 1;
  std::size_t column = 0;

  // "<description> at line <line> column <column>".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

// One step from a container down to a value in it: a member's key or an element's index.
using JsonPathStep = std::variant<std::string_view, std::size_t>;
// The steps from the top-level value down to a value; empty for the top-level value itself. The
// keys stay valid only during the callback that receives them.
using JsonPath = std::span<const JsonPathStep>;

struct JsonReadOptions {
  // Called with a key that an object repeats (`object`: where that object sits), once the key has
  // been read and before its value. Returning a text fails the read with that description, at the
  // repeated key's closing quote; returning nothing goes on, and the last value given for the key
  // wins. Without a callback the last value wins.
  std::function<std::optional<std::string>(JsonPath object, std::string_view key)> on_duplicate_key;
  // Called with every complete value at most `check_depth` steps below the top-level value, in
  // reading order (the members of a container before the container). Returning a text fails the
  // read with that description at the value's last byte, as a typed reader that has just read the
  // value would.
  std::function<std::optional<std::string>(JsonPath path, const nlohmann::json& value)> check_value;
  std::size_t check_depth = 0;
  // False: only check the text. Arrays and objects then come back empty, and the callbacks above
  // see them empty too, so a check that needs members must keep them.
  bool keep_values = true;
};

// Options whose callback refuses a repeated key with "duplicate field `<key>`".
[[nodiscard]] JsonReadOptions refuse_duplicate_keys();

// Reads `text` as exactly one JSON value (RFC 8259), with only space, tab, LF and CR as white
// space around and between tokens:
// - arrays and objects nest at most 127 deep;
// - numbers without fraction or exponent that fit stay integers (non-negative ones unsigned,
//   negative ones signed); every other number is a double, correctly rounded; "-0" is the double
//   -0.0; a double that overflows is "number out of range", one that underflows becomes zero;
// - strings must be valid UTF-8, hold no raw control character (below 0x20), and pair their
//   surrogate escapes;
// - objects keep their members ordered by key (the json type's order); see JsonReadOptions for
//   repeated keys.
using JsonReadResult = std::variant<nlohmann::json, JsonError>;
[[nodiscard]] JsonReadResult read_json(std::string_view text, const JsonReadOptions& options = {});

// The same, with the failure as its message text.
[[nodiscard]] Result<nlohmann::json> parse_json(std::string_view text,
                                                const JsonReadOptions& options = {});

}  // namespace orvel::support
