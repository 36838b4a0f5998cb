#include "bridge/answer_scripts.h"

#include <gtest/gtest.h>

#include <string>

namespace orvel::bridge {
namespace {

std::string run(const std::string& id, const std::string& argument) {
  return "window.__WEVRA_INTERNALS__.runCallback(" + id + ", " + argument + ")";
}

std::string script_of(std::uint32_t callback, std::string_view text) {
  auto made = json_callback_script(callback, text);
  if (auto* script = std::get_if<std::string>(&made)) return *script;
  ADD_FAILURE() << std::get<support::JsonError>(made).message();
  return {};
}

// A JSON object of exactly `size` bytes: {"a":"xx...x"}.
std::string object_of_size(std::size_t size) {
  return R"({"a":")" + std::string(size - 8, 'x') + "\"}";
}

TEST(JsonCallbackForm, LargeObjectsAndArraysGoToTheJsonParserOthersAsTheyStand) {
  const std::string at_threshold = object_of_size(10240);
  ASSERT_EQ(at_threshold.size(), 10240u);
  EXPECT_EQ(script_of(1, at_threshold), run("1", at_threshold));
  const std::string over = object_of_size(10241);
  EXPECT_EQ(script_of(1, over), run("1", "JSON.parse('" + over + "')"));
  std::string array = "[";
  for (int i = 0; i < 5119; ++i) array += "0,";
  array += "0]";
  ASSERT_EQ(array.size(), 10241u);
  EXPECT_EQ(script_of(1, array), run("1", "JSON.parse('" + array + "')"));

  // A string of a million bytes begins with a quotation mark: it goes in unchanged.
  const std::string million = "\"" + std::string(999998, 'y') + "\"";
  EXPECT_EQ(script_of(2, million), run("2", million));
  for (const char* scalar : {"42", "null", "true", "-1.5e3", R"("it's")"})
    EXPECT_EQ(script_of(3, scalar), run("3", scalar));
}

TEST(JsonCallbackForm, EscapesWhatWouldEndTheParsedString) {
  // A single quote gets a backslash; the JSON escape \" gets a second backslash before its own.
  const std::string text = R"({"q":"it's \"so\"","p":")" + std::string(10240, 'z') + "\"}";
  const std::string expected =
      R"(JSON.parse('{"q":"it\'s \\"so\\"","p":")" + std::string(10240, 'z') + "\"}')";
  EXPECT_EQ(script_of(9, text), run("9", expected));

  // Line breaks between tokens would end the string: they go in as escapes, which the string
  // turns back into the same white space. U+2028 and U+2029 may stand in a string as they are.
  const std::string broken =
      "{\"a\":\n[1,\r\n2],\r\"p\":\"\u2028\u2029" + std::string(10240, 'z') + "\"\n}";
  const std::string escaped = R"(JSON.parse('{"a":\n[1,\r\n2],\r"p":")"
                              "\u2028\u2029" +
                              std::string(10240, 'z') + R"("\n}'))";
  EXPECT_EQ(script_of(9, broken), run("9", escaped));
}

TEST(JsonCallbackForm, DropsWhiteSpaceAroundTheValueAndWritesIdentifiersInDecimal) {
  EXPECT_EQ(script_of(0, " \t\r\n{\"a\":1}\n "), run("0", R"({"a":1})"));
  EXPECT_EQ(script_of(4294967295u, "[]"), run("4294967295", "[]"));
  const std::string padded = "\n" + object_of_size(10241) + "  ";
  EXPECT_EQ(script_of(5, padded), run("5", "JSON.parse('" + object_of_size(10241) + "')"));
}

TEST(JsonCallbackForm, FailsForATextThatIsNotOneJsonValue) {
  for (const auto& [text, fault] :
       std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"", "EOF while parsing a value at line 1 column 0"},
           {"{\"a\":1} {}", "trailing characters at line 1 column 9"},
           {"undefined", "expected value at line 1 column 1"}}) {
    const auto made = json_callback_script(1, text);
    ASSERT_TRUE(std::holds_alternative<support::JsonError>(made)) << text;
    EXPECT_EQ(json_error_text(std::get<support::JsonError>(made)),
              "JSON error: " + std::string(fault));
  }
}

TEST(ConsoleErrorScript, WritesTheTextAsAJsonStringLiteral) {
  EXPECT_EQ(console_error_script("JSON error: duplicate field `cmd` at line 1 column 16"),
            "console.error(\"JSON error: duplicate field `cmd` at line 1 column 16\")");
  EXPECT_EQ(console_error_script("a\"b\\c\nd\x01\u00e9'"), R"(console.error("a\"b\\c\nd\u0001)"
                                                           "\u00e9"
                                                           R"('"))");
}

}  // namespace
}  // namespace orvel::bridge
