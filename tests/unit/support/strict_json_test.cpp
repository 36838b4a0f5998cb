/*
 * Tests parse_json and read_json on strict JSON, where every refusal carries a description with a
 * line and column. Nesting stops at 127 levels. Repeated keys go to
 * JsonReadOptions::on_duplicate_key, and check_value sees each value down to check_depth as soon
 * as its last byte is read. Integers that fit in 64 bits are kept as integers, other numbers
 * become doubles, escapes are decoded and UTF-8 is checked. With keep_values off, the reader still
 * checks everything but hands back only the outer shape.
 */
#include "support/strict_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvel::support {
namespace {

using nlohmann::json;

// If parsing fails, this fails the test with the error text and returns null so the caller can go
// on.
json read_ok(std::string_view text, const JsonReadOptions& options = {}) {
  auto result = parse_json(text, options);
  EXPECT_TRUE(result.ok()) << text << ": " << result.error().message;
  return result.ok() ? result.value() : json();
}

// Returns the error message; if parsing succeeds, it marks the test failed and returns an empty
// string.
std::string read_error(std::string_view text, const JsonReadOptions& options = {}) {
  auto result = parse_json(text, options);
  EXPECT_FALSE(result.ok()) << text;
  return result.ok() ? std::string() : result.error().message;
}

struct BadInput {
  std::string_view text;
  std::string_view message;
};

TEST(StrictJson, RefusesBadInputWithDescriptionAndPosition) {
  // At the end of input the column counts every byte read, so " \t\r" is column 3 and each newline
  // starts a line at column 0. An unexpected byte is counted too, so in "[1,]" the ']' is column
  // 4. Invalid UTF-8 is reported at the closing quote, and an out-of-range number at its last
  // digit.
  const BadInput cases[] = {
      // end of input: every byte counts
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \t\r", "EOF while parsing a value at line 1 column 3"},
      {"\n\n", "EOF while parsing a value at line 3 column 0"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"("\)", "EOF while parsing a string at line 1 column 2"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {R"("\uD800)", "EOF while parsing a string at line 1 column 7"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      // an unexpected byte counts itself
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1}", "expected `,` or `]` at line 1 column 3"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"[,1]", "expected value at line 1 column 2"},
      {"x", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"'a'", "expected value at line 1 column 1"},
      {"\f1", "expected value at line 1 column 1"},      // form feed is not white space
      {"\u00A01", "expected value at line 1 column 1"},  // nor is U+00A0
      {"nulx", "expected ident at line 1 column 4"},
      {"nan", "expected ident at line 1 column 2"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1]x", "trailing characters at line 1 column 4"},
      {R"({"a":1}})", "trailing characters at line 1 column 8"},
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"[1e+x]", "invalid number at line 1 column 5"},
      // strings
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 6"},
      {R"("\u12")", "invalid escape at line 1 column 6"},
      {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\uD800\uD800")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\uD800x")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {std::string_view("\"\0\"", 3),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      // bytes that are not UTF-8: found once the string is complete
      {"\"a\xff\"", "invalid unicode code point at line 1 column 4"},
      {"[\"\xc0\xaf\"]", "invalid unicode code point at line 1 column 5"},        // overlong '/'
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},      // surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},  // > U+10FFFF
      {"\"\xe2\x82\"", "invalid unicode code point at line 1 column 4"},          // truncated
      {"{\"\xff\":1}", "invalid unicode code point at line 1 column 4"},
      {"\"\xff", "EOF while parsing a string at line 1 column 2"},
      // numbers
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1.5e309]", "number out of range at line 1 column 9"},
      {"1e99999999999999999999", "number out of range at line 1 column 22"},
      // lines and columns
      {"[\n  1,\n  ]", "trailing comma at line 3 column 3"},
      {"{\n\"a\": tru\n}", "expected ident at line 3 column 0"},
      {"\r\n[1,\r\n2,,]", "expected value at line 3 column 3"},
  };
  for (const BadInput& c : cases) {
    EXPECT_EQ(read_error(c.text), c.message) << "input: " << c.text;
  }
}

TEST(StrictJson, ExposesThePositionApart) {
  const auto result = read_json("[1,\n 2,]");
  ASSERT_TRUE(std::holds_alternative<JsonError>(result));
  const auto& error = std::get<JsonError>(result);
  EXPECT_EQ(error, (JsonError{"trailing comma", 2, 4}));
  EXPECT_EQ(error.message(), "trailing comma at line 2 column 4");
}

// Builds depth copies of open, then inner, then depth copies of close; for example, nested(2, "[",
// "", "]") is "[[]]".
std::string nested(int depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(StrictJson, NestsAtMost127Deep) {
  const json arrays = read_ok(nested(127, "[", "", "]"));
  EXPECT_TRUE(arrays.is_array());
  // The 128th '[' is refused at its own column.
  EXPECT_EQ(read_error(nested(128, "[", "", "]")), "recursion limit exceeded at line 1 column 128");

  const json objects = read_ok(nested(127, R"({"a":)", "null", "}"));
  EXPECT_TRUE(objects.is_object());
  // Each level is five bytes; the 128th '{' is byte 636.
  EXPECT_EQ(read_error(nested(128, R"({"a":)", "null", "}")),
            "recursion limit exceeded at line 1 column 636");

  // Mixed: the 128th level is the 64th `{`. Depth that is given back counts again from there.
  EXPECT_TRUE(read_ok(nested(63, R"([{"a":)", "[]", "}]")).is_array());
  // Each repetition is six bytes and opens two levels. In the 64th repetition the '[' reaches
  // level 127 and the '{' level 128, at byte 63 × 6 + 2 = 380.
  EXPECT_EQ(read_error(nested(64, R"([{"a":)", "0", "}]")),
            "recursion limit exceeded at line 1 column 380");
  // Two sibling arrays, each 127 deep, both fit, because closing a level gives its depth back.
  EXPECT_TRUE(
      read_ok("[" + nested(126, "[", "", "]") + "," + nested(126, "[", "", "]") + "]").is_array());
}

TEST(StrictJson, RepeatedKeysLastWinsOrRefused) {
  const std::string_view text = R"({"a":1,"b":{"a":0},"a":2})";
  // By default the later "a" replaces the earlier one, and the "a" inside "b" is another object's
  // key.
  EXPECT_EQ(read_ok(text), json::parse(R"({"a":2,"b":{"a":0}})"));

  // The error sits at the repeated key's closing quote, byte 22, before its colon and value.
  EXPECT_EQ(read_error(text, refuse_duplicate_keys()), "duplicate field `a` at line 1 column 22");

  // A caller may refuse some keys and let others repeat.
  JsonReadOptions options;
  std::vector<std::string> seen;
  // Called only when a key repeats, so three "x" keys give two calls. A returned message refuses
  // the document, and nullopt lets the later value replace the earlier one.
  options.on_duplicate_key = [&](JsonPath, std::string_view key) -> std::optional<std::string> {
    seen.emplace_back(key);
    if (key == "id") return "`id` given twice";
    return std::nullopt;
  };
  EXPECT_EQ(read_ok(R"({"x":1,"x":2,"x":3})", options), json::parse(R"({"x":3})"));
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(read_error("{\"id\":1,\n\"id\" :2}", options), "`id` given twice at line 2 column 4");
  // An escaped spelling is the same key.
  EXPECT_EQ(read_error(R"({"id":1,"\u0069d":2})", options), "`id` given twice at line 1 column 17");
}

// A path as text, e.g. `a/0`.
std::string path_text(JsonPath path) {
  std::string text;
  for (const auto& step : path) {
    if (!text.empty()) text += '/';
    // A step is either a key held as std::string_view or an array index held as std::size_t.
    if (const auto* key = std::get_if<std::string_view>(&step)) {
      text += *key;
    } else {
      text += std::to_string(std::get<std::size_t>(step));
    }
  }
  return text;
}

TEST(StrictJson, ChecksValuesWhereTheySitAtTheirLastByte) {
  std::vector<std::string> seen;
  JsonReadOptions options;
  // Only the root, whose path is empty, and its direct members are checked; "list/0" and anything
  // deeper never reach check_value.
  options.check_depth = 1;
  options.check_value = [&](JsonPath path, const json& value) -> std::optional<std::string> {
    // Records every call as "path=value", in the order the calls are made.
    seen.push_back(path_text(path) + "=" + value.dump());
    // Only "id" at the root is judged, and only an unsigned integer passes.
    if (path.size() == 1 && std::get_if<std::string_view>(&path[0]) &&
        std::get<std::string_view>(path[0]) == "id" && !value.is_number_unsigned()) {
      return "invalid id";
    }
    return std::nullopt;
  };
  // Members before their container; nothing deeper than asked.
  EXPECT_EQ(read_ok(R"({"id":7,"list":[1,{"x":2}]})", options),
            json::parse(R"({"id":7,"list":[1,{"x":2}]})"));
  EXPECT_EQ(seen, (std::vector<std::string>{"id=7", R"(list=[1,{"x":2}])",
                                            R"(={"id":7,"list":[1,{"x":2}]})"}));

  // A refused value is reported at its last byte, before anything read after it.
  EXPECT_EQ(read_error(R"({"id":"seven"} x)", options), "invalid id at line 1 column 13");
  EXPECT_EQ(read_error("{\"id\":\n  -1.5e3,", options), "invalid id at line 2 column 8");
  // An array value is refused at its ']', column 11.
  EXPECT_EQ(read_error(R"({"id":[1,2]})", options), "invalid id at line 1 column 11");

  // Array elements are named by their index.
  seen.clear();
  EXPECT_TRUE(read_ok("[true,[null]]", options).is_array());
  EXPECT_EQ(seen, (std::vector<std::string>{"0=true", "1=[null]", "=[true,[null]]"}));
}

TEST(StrictJson, CanCheckWithoutKeepingValues) {
  // With keep_values false, containers come back empty but keep their kind, a root scalar is kept,
  // and syntax and depth errors are still reported.
  const JsonReadOptions check_only{.keep_values = false};
  EXPECT_EQ(read_ok(R"({"a":[1,2,{"b":"c"}]})", check_only), json::object());
  EXPECT_EQ(read_ok("[[1],2]", check_only), json::array());
  EXPECT_EQ(read_ok(R"("text")", check_only), "text");
  EXPECT_EQ(read_error("[1,[2,]]", check_only), "trailing comma at line 1 column 7");
  EXPECT_EQ(read_error(nested(128, "[", "", "]"), check_only),
            "recursion limit exceeded at line 1 column 128");
}

TEST(StrictJson, RepeatedKeysCanBeJudgedByWhereTheirObjectSits) {
  JsonReadOptions options;
  // object is the path of the object holding the key, empty for the root, so repeats are refused
  // only at the top level.
  options.on_duplicate_key = [](JsonPath object,
                                std::string_view key) -> std::optional<std::string> {
    if (!object.empty()) return std::nullopt;  // nested objects: the last value wins
    return "duplicate field `" + std::string(key) + "`";
  };
  EXPECT_EQ(read_ok(R"({"a":{"b":1,"b":2},"c":[{"d":1,"d":3}]})", options),
            json::parse(R"({"a":{"b":2},"c":[{"d":3}]})"));
  // The repeated root key "a" closes at column 16.
  EXPECT_EQ(read_error(R"({"a":{"b":1},"a":0})", options),
            "duplicate field `a` at line 1 column 16");
}

TEST(StrictJson, KeepsIntegersThatFitAndReadsOtherNumbersAsDoubles) {
  // A non-negative integer that fits in 64 bits is kept unsigned, a negative one that fits is kept
  // signed, and anything past those bounds becomes a double.
  const json max_unsigned = read_ok("18446744073709551615");
  EXPECT_TRUE(max_unsigned.is_number_unsigned());
  EXPECT_EQ(max_unsigned.get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());

  const json min_signed = read_ok("-9223372036854775808");
  EXPECT_TRUE(min_signed.is_number_integer() && !min_signed.is_number_unsigned());
  EXPECT_EQ(min_signed.get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());

  const json above_unsigned = read_ok("18446744073709551616");
  EXPECT_TRUE(above_unsigned.is_number_float());
  EXPECT_EQ(above_unsigned.get<double>(), 18446744073709551616.0);

  const json below_signed = read_ok("-9223372036854775809");
  EXPECT_TRUE(below_signed.is_number_float());

  // "-0" is read as a double, which keeps its sign.
  const json minus_zero = read_ok("-0");
  EXPECT_TRUE(minus_zero.is_number_float());
  EXPECT_TRUE(std::signbit(minus_zero.get<double>()));

  EXPECT_TRUE(read_ok("0").is_number_unsigned());
  EXPECT_TRUE(read_ok("-1").is_number_integer());
  EXPECT_TRUE(read_ok("1E2").is_number_float());
  EXPECT_EQ(read_ok("1E2").get<double>(), 100.0);
  EXPECT_EQ(read_ok("0.1").get<double>(), 0.1);
  EXPECT_EQ(read_ok("2.5e-3").get<double>(), 0.0025);
  EXPECT_EQ(read_ok("1.7976931348623157e308").get<double>(), std::numeric_limits<double>::max());
  EXPECT_EQ(read_ok("5e-324").get<double>(), std::numeric_limits<double>::denorm_min());
  // Underflow is zero, keeping the sign; only overflow fails.
  EXPECT_EQ(read_ok("1e-400").get<double>(), 0.0);
  EXPECT_TRUE(std::signbit(read_ok("-1e-400").get<double>()));
  // A zero mantissa stays zero however large the exponent, instead of counting as overflow.
  EXPECT_EQ(read_ok("0e99999999999").get<double>(), 0.0);
  EXPECT_EQ(read_ok("1" + std::string(300, '0')).get<double>(), 1e300);
  // 401 digits overflow a double and are refused at the last digit, column 401, while 301 digits
  // read as 1e300.
  EXPECT_EQ(read_error("1" + std::string(400, '0')), "number out of range at line 1 column 401");
  // 400 zeros after the point and then a 1 underflow to 0 without an error.
  EXPECT_EQ(read_ok("0." + std::string(400, '0') + "1").get<double>(), 0.0);
}

TEST(StrictJson, DecodesEscapes) {
  // Each of the eight short escapes decodes to its single byte.
  EXPECT_EQ(read_ok(R"("\"\\\/\b\f\n\r\t")").get<std::string>(), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(read_ok(R"("\u0041\u00e9\u20AC\uD83D\uDE00")").get<std::string>(),
            "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  EXPECT_EQ(read_ok(R"("\u0000")").get<std::string>(), std::string(1, '\0'));
  EXPECT_EQ(read_ok(R"("\uDBFF\uDFFF")").get<std::string>(), "\xf4\x8f\xbf\xbf");
  // Raw UTF-8 and DEL pass unchanged.
  EXPECT_EQ(read_ok("\"h\xc3\xa9llo \xf0\x9f\x98\x80\x7f\"").get<std::string>(),
            "h\xc3\xa9llo \xf0\x9f\x98\x80\x7f");
}

// Each document is read and dumped compactly. White space is dropped and object keys come out
// sorted, so "a" precedes "b" whatever the input order.
TEST(StrictJson, ReadsValidDocuments) {
  struct RoundTrip {
    std::string_view text;
    std::string_view compact;
  };
  const RoundTrip cases[] = {
      {"null", "null"},
      {" true ", "true"},
      {"\t\r\n false\n", "false"},
      {R"("")", R"("")"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[ ]", "[]"},
      {"{ \"b\" : [1, -2, 3.5, true, false, null] ,\n \"a\" : {\"x\" : \"y\"} }",
       R"({"a":{"x":"y"},"b":[1,-2,3.5,true,false,null]})"},
      {R"([[[]],{"":{}}])", R"([[[]],{"":{}}])"},
      {R"({"k\u00e9y":"\ud83d\ude00"})", "{\"k\xc3\xa9y\":\"\xf0\x9f\x98\x80\"}"},
  };
  for (const RoundTrip& c : cases) {
    EXPECT_EQ(read_ok(c.text).dump(), c.compact) << c.text;
  }
}

}  // namespace
}  // namespace orvel::support
