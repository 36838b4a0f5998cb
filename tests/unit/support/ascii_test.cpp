/*
 * Tests the byte-wise ASCII text helpers: case folding that touches only ASCII letters (plus one
 * listed exception for word matching), prefix and equality checks that ignore case, and the checks
 * for visible header text and HTTP tokens.
 */
#include "support/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel::support {
namespace {

TEST(AsciiText, FoldsOnlyAsciiLettersAndTheKelvinSign) {
  EXPECT_EQ(to_ascii_lower("Content-TYPE \xC3\x89"), "content-type \xC3\x89");  // É stays
  EXPECT_TRUE(equal_ignoring_ascii_case("Wevra-Invoke-Key", "wevra-invoke-key"));
  EXPECT_FALSE(equal_ignoring_ascii_case("\xC3\x89", "\xC3\xA9"));  // É and é differ here
  EXPECT_FALSE(equal_ignoring_ascii_case("a", "ab"));
  EXPECT_TRUE(starts_with_ignoring_ascii_case("unc\\srv", "UNC\\"));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("UN", "UNC\\"));
  // KELVIN SIGN lower-cases to "k"; other non-ASCII text never turns into an ASCII word.
  EXPECT_EQ(lower_case_for_ascii_words("DAR\xE2\x84\xAA"), "dark");
  EXPECT_EQ(lower_case_for_ascii_words("\xC4\xB0"), "\xC4\xB0");  // İ stays
}

TEST(AsciiText, ChecksHeaderValuesAndTokens) {
  struct Row {
    std::string text;
    bool visible, token;
  };
  // Space and tab count as visible but break a token; the empty string is visible but not a token,
  // and control bytes, DEL and non-ASCII bytes fail both.
  const std::vector<Row> rows = {
      {"", true, false},
      {"application", true, true},
      {"!#$%&'*+-.^_`|~09AZaz", true, true},
      {"a b", true, false},
      {"a\tb", true, false},
      {"a/b", true, false},
      {"a\"b", true, false},
      {std::string("a\0b", 3), false, false},
      {"a\x7F", false, false},
      {"a\nb", false, false},
      {"\xC3\xA9", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_visible_ascii(row.text), row.visible) << ::testing::PrintToString(row.text);
    EXPECT_EQ(is_http_token(row.text), row.token) << ::testing::PrintToString(row.text);
  }
  // Each unprintable byte becomes one '?', so the four bytes between "k" and "y" give four
  // question marks.
  EXPECT_EQ(printable_ascii(std::string("k\0\n\xC3\xA9y", 6)), "k????y");
}

}  // namespace
}  // namespace orvel::support
