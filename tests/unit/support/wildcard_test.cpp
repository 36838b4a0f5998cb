/*
 * Checks the wildcard matcher under three option sets, one per way the system reads patterns. Each
 * case compiles a pattern with WildcardPattern::compile, requires the result to be ok, then
 * compares matches on a text with the expected answer. The tests cover '*', '?', '**', bracket
 * expressions, case folding, separators, rejection of malformed patterns, text that is not UTF-8,
 * and running time on patterns with many stars.
 */
#include "support/wildcard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvel::support {
namespace {

// The three ways the system reads wildcards.
constexpr WildcardOptions kLabels{};
// Case folding is ASCII only: "C:\Données\*" fails on "DONNÉES" but matches "DONNéES". With
// literal_separator, neither '?' nor a bracket expression matches a separator, so "C:\D?x" rejects
// "C:\D\x".
constexpr WildcardOptions kWindowsPaths{
    .case_sensitive = false, .literal_separator = true, .backslash_is_separator = true};
constexpr WildcardOptions kUrlList{.backslash_is_separator = true};

// One check: whether pattern, compiled with the options given to expect_cases, matches text.
struct Case {
  std::string_view pattern;
  std::string_view text;
  bool expected;
};

// ASSERT_TRUE in a void helper returns from the helper. A pattern that fails to compile therefore
// skips the remaining cases of that list, while the calling test goes on.
void expect_cases(const WildcardOptions& options, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    auto pattern = WildcardPattern::compile(c.pattern, options);
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error().message;
    // compile returns an object with ok(), error() and operator->, so the matcher is reached
    // through the arrow after the success check.
    EXPECT_EQ(pattern->matches(c.text), c.expected)
        << "pattern " << c.pattern << ", text " << c.text;
  }
}

TEST(Wildcard, LabelsMatchWholeAndCaseSensitive) {
  expect_cases(kLabels, {
                            {"main", "main", true},
                            {"main", "Main", false},
                            {"main", "main2", false},
                            {"main", "mai", false},
                            {"main", "", false},
                            {"main", "maïn", false},
                            {"é", "é", true},
                            {"é", "É", false},
                            {"*", "", true},
                            {"*", "any label at all", true},
                            {"win-*", "win-", true},
                            {"win-*", "win-a/b\\c", true},  // no separators in labels
                            {"win-?", "win-1", true},
                            {"win-?", "win-", false},
                            {"win-?", "win-12", false},
                            {"?", "é", true},  // one character, two bytes
                            {"??", "é", false},
                            {"[a-c]x", "bx", true},
                            {"[a-c]x", "Bx", false},
                            {"[!a-c]x", "dx", true},
                            {"[!a-c]x", "ax", false},
                            {"a*b*c", "a-b-c", true},
                            {"a*b*c", "a-c-b", false},
                        });
}

TEST(Wildcard, BracketExpressionsStandForSpecialCharacters) {
  // A ']' right after '[' or "[!" is a member, not the closer. A '-' at either end of the set is
  // literal. '?', '*' and '[' inside brackets stand for themselves.
  expect_cases(kLabels, {
                            {"[]]", "]", true},
                            {"[]]", "a", false},
                            {"[!]]", "a", true},
                            {"[!]]", "]", false},
                            {"[[]", "[", true},
                            {"[?]", "?", true},
                            {"[?]", "a", false},
                            {"[*]", "*", true},
                            {"[*]", "ab", false},
                            {"[-a]", "-", true},
                            {"[a-]", "-", true},
                            {"[a-]", "b", false},
                            {"[]-]", "-", true},
                        });
}

// The file-system scope: ASCII case folded, '/' and '\' alike, wildcards stay inside a component.
TEST(Wildcard, WindowsPathOptions) {
  // A trailing "\*" needs a component after the separator, so "C:\Data" fails. "\**" also accepts
  // the empty component in "C:\Data\".
  expect_cases(kWindowsPaths, {
                                  {R"(C:\Data\*)", R"(C:\Data\new.txt)", true},
                                  {R"(C:\Data\*)", R"(C:\Data\sub\x.txt)", false},
                                  {R"(C:\Data\*)", R"(c:/data/NEW.TXT)", true},
                                  {R"(C:\Data\*)", R"(C:\Data\.env)", true},
                                  {R"(C:\Data\*)", R"(C:\Data)", false},
                                  {R"(C:\Data\**)", R"(C:\Data\sub\x.txt)", true},
                                  {R"(C:\Data\**)", R"(C:\Data\)", true},
                                  {R"(C:\Data\**)", R"(C:\Data)", false},
                                  {R"(C:\Données\*)", R"(C:\DONNÉES\x)", false},
                                  {R"(C:\Données\*)", R"(C:\DONNéES\x)", true},
                                  {R"(C:\a[[]1[]]\f)", R"(C:\a[1]\f)", true},
                                  {R"(C:\a[[]1[]]\f)", R"(C:\a1\f)", false},
                                  {R"(C:\x[*]y)", R"(C:\x*y)", true},
                                  {R"(C:\x[*]y)", R"(C:\xAy)", false},
                                  {R"(\\[?]\C:\D\*)", R"(\\?\C:\D\f)", true},
                                  {R"(\\[?]\C:\D\*)", R"(\\x\C:\D\f)", false},
                                  {R"(C:\D\?)", R"(C:\D\é)", true},
                                  {R"(C:\D?x)", R"(C:\D\x)", false},
                                  {R"(C:\D[!a]x)", R"(C:\D\x)", false},
                                  {R"(C:\D[\]x)", R"(C:\D\x)", false},
                                  {R"(C:\[a-c]\f)", R"(C:\B\f)", true},
                                  {"Data", "dATA", true},  // letters only: no separator
                                  {"Data", "Dat", false},
                              });
}

TEST(Wildcard, DoubleStarSpansWholeComponents) {
  expect_cases(kWindowsPaths, {
                                  {"a/**/b", "a/b", true},
                                  {"a/**/b", "a/x/b", true},
                                  {"a/**/b", "a\\x\\y\\b", true},
                                  {"a/**/b", "a/xb", false},
                                  {"a/**/b", "ab", false},
                                  {"a/**/b", "a/x/bc", false},
                                  {"**/b", "b", true},
                                  {"**/b", "x/y/b", true},
                                  {"**/b", "/b", true},
                                  {"**/b", "xb", false},
                                  {"**", "", true},
                                  {"**", "x/y/.z", true},
                                  {"a/**/**/b", "a/b", true},
                                  {"a/**/*.txt", "a/x/y/f.txt", true},
                                  {"a/**/*.txt", "a/x/y/f.txt/z", false},
                              });
}

// The opener's URL entries: '*' spans '/', either slash stands for the other, case counts.
TEST(Wildcard, UrlListOptions) {
  // The scheme is matched literally and case-sensitively, and a leading space already breaks the
  // match.
  expect_cases(kUrlList, {
                             {"https://*", "https://ab", true},
                             {"https://*", "https://a/b?c#d", true},
                             {"https://*", R"(https:\\ab)", true},
                             {"https://*", R"(https:/\ab)", true},
                             {"https://*", "HTTPS://ab", false},
                             {"https://*", "http://ab", false},
                             {"https://*", "https:/ab", false},
                             {"https://*", " https://ab", false},
                             {"mailto:*", "mailto:a@b.c", true},
                             {"mailto:*", "mailto:", true},
                             {"mailto:*", "mailtox:a", false},
                             {"tel:*", "tel:+33", true},
                             {"http://*", "https://ab", false},
                             {"https:?/*", "https://x", true},
                         });
}

TEST(Wildcard, RefusesMalformedPatterns) {
  // The rejected patterns are: an unclosed bracket ("[]" and "[!]" count, since their ']' is a
  // member), a "**" that is not a whole component, a reversed range "[z-a]", and bytes that are
  // not UTF-8.
  for (const std::string_view pattern : {"[ab", "[", "[]", "[!]", "[!", "a**", "**a", "a/**b",
                                         "***", "a/***/b", "[z-a]", "\xff", "a\xc3"}) {
    EXPECT_FALSE(WildcardPattern::compile(pattern, kWindowsPaths).ok()) << pattern;
  }
  EXPECT_FALSE(WildcardPattern::compile("a**", kLabels).ok());
  const auto error = WildcardPattern::compile("x[ab", kLabels);
  ASSERT_FALSE(error.ok());
  // The error message quotes the whole pattern in backticks before the reason.
  EXPECT_EQ(error.error().message, "invalid wildcard pattern `x[ab`: unclosed `[`");
  // Without backslash separators "\**" is not a component of its own.
  EXPECT_FALSE(WildcardPattern::compile(R"(a\**)", kLabels).ok());
  // With backslash as a separator, "\**" is the component "**" following "a".
  EXPECT_TRUE(WildcardPattern::compile(R"(a\**)", kWindowsPaths).ok());
}

TEST(Wildcard, TextThatIsNotUtf8MatchesNothing) {
  const auto star = WildcardPattern::compile("*", kLabels);
  ASSERT_TRUE(star.ok());
  // A pattern of just "*" still rejects text that is not valid UTF-8, so validity is checked
  // before any wildcard matching.
  EXPECT_FALSE(star->matches("a\xff"));
  EXPECT_FALSE(star->matches("\xed\xa0\x80"));  // an encoded surrogate
}

// A backtracking matcher takes exponential time on these; this one reads each character once.
TEST(Wildcard, ManyStarsDoNotBacktrack) {
  const std::string text(20000, 'a');
  for (const WildcardOptions& options : {kLabels, kWindowsPaths}) {
    // The text has no 'b', so every split among the ten stars fails. Each added star multiplies
    // the splits a backtracking matcher would try.
    const auto pattern = WildcardPattern::compile("*a*a*a*a*a*a*a*a*a*a*b", options);
    ASSERT_TRUE(pattern.ok());
    EXPECT_FALSE(pattern->matches(text));
    EXPECT_TRUE(pattern->matches(text + "b"));
  }
  // Each "**" could absorb any run of the 5000 "a/" components. The final "c" versus "b" decides
  // the result only at the very end of the path.
  const auto recursive = WildcardPattern::compile("**/a/**/a/**/a/**/b", kWindowsPaths);
  ASSERT_TRUE(recursive.ok());
  std::string path;
  for (int i = 0; i < 5000; ++i) path += "a/";
  EXPECT_FALSE(recursive->matches(path + "c"));
  EXPECT_TRUE(recursive->matches(path + "b"));
}

}  // namespace
}  // namespace orvel::support
