#include "support/url_pattern.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel::support {
namespace {

UrlPattern compile_ok(std::string_view text) {
  auto pattern = UrlPattern::compile(text);
  EXPECT_TRUE(pattern.ok()) << text << ": " << pattern.error().message;
  return std::move(pattern).value();
}

bool test_url(const UrlPattern& pattern, std::string_view url_text) {
  const auto url = Url::parse(url_text);
  EXPECT_TRUE(url.ok()) << url_text;
  return url.ok() && pattern.test(url.value());
}

struct Case {
  std::string_view url;
  bool expected;
};

void expect_cases(std::string_view pattern_text, std::initializer_list<Case> cases) {
  auto pattern = UrlPattern::compile(pattern_text);
  ASSERT_TRUE(pattern.ok()) << pattern_text << ": " << pattern.error().message;
  for (const Case& c : cases) {
    EXPECT_EQ(test_url(pattern.value(), c.url), c.expected) << pattern_text << " vs " << c.url;
  }
}

// The three remote grants on the front-end host.
class UrlPatternGrants : public ::testing::Test {
 protected:
  struct Row {
    std::string_view url;
    bool any_path;  // "/*"
    bool exact;     // "/dashboard"
    bool below;     // "/dashboard/*"
  };

  void expect_rows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
      EXPECT_EQ(test_url(any_path_, row.url), row.any_path) << "/* vs " << row.url;
      EXPECT_EQ(test_url(exact_, row.url), row.exact) << "/dashboard vs " << row.url;
      EXPECT_EQ(test_url(below_, row.url), row.below) << "/dashboard/* vs " << row.url;
    }
  }

  UrlPattern any_path_ = compile_ok("https://app.orvel.fr/*");
  UrlPattern exact_ = compile_ok("https://app.orvel.fr/dashboard");
  UrlPattern below_ = compile_ok("https://app.orvel.fr/dashboard/*");
};

TEST_F(UrlPatternGrants, CompileToTheStandardExpressions) {
  EXPECT_EQ(below_.text(), "https://app.orvel.fr/dashboard/*");
  EXPECT_EQ(below_.component_regexp(UrlComponent::protocol), "^https$");
  EXPECT_EQ(below_.component_regexp(UrlComponent::username), "^(.*)$");
  EXPECT_EQ(below_.component_regexp(UrlComponent::password), "^(.*)$");
  EXPECT_EQ(below_.component_regexp(UrlComponent::hostname), R"(^app\.orvel\.fr$)");
  EXPECT_EQ(below_.component_regexp(UrlComponent::port), "^$");
  EXPECT_EQ(below_.component_regexp(UrlComponent::pathname), R"(^\/dashboard(?:\/(.*))$)");
  EXPECT_EQ(below_.component_regexp(UrlComponent::search), "^(.*)$");
  EXPECT_EQ(below_.component_regexp(UrlComponent::hash), "^(.*)$");
  EXPECT_EQ(exact_.component_regexp(UrlComponent::pathname), R"(^\/dashboard$)");
  EXPECT_EQ(any_path_.component_regexp(UrlComponent::pathname), R"(^(?:\/(.*))$)");
}

TEST_F(UrlPatternGrants, PathShapes) {
  expect_rows({
      {"https://app.orvel.fr/", true, false, false},
      {"https://app.orvel.fr", true, false, false},
      {"https://app.orvel.fr/dashboard", true, true, false},
      {"https://app.orvel.fr/dashboard/", true, false, true},
      {"https://app.orvel.fr/dashboardx", true, false, false},
      {"https://app.orvel.fr/dashboard/a/b", true, false, true},
      {"https://app.orvel.fr/Dashboard", true, false, false},
      {"https://app.orvel.fr/other/dashboard", true, false, false},
      {"https://app.orvel.fr//dashboard", true, false, false},
  });
}

TEST_F(UrlPatternGrants, QueryAndFragmentAreFree) {
  expect_rows({
      {"https://app.orvel.fr/dashboard?x=1", true, true, false},
      {"https://app.orvel.fr/dashboard#top", true, true, false},
      {"https://app.orvel.fr/dashboard?", true, true, false},
      {"https://app.orvel.fr/dashboard/?a=/dashboard#/x", true, false, true},
      {"https://app.orvel.fr/dashboardx?/dashboard", true, false, false},
  });
}

TEST_F(UrlPatternGrants, OriginMustBeExact) {
  expect_rows({
      {"http://app.orvel.fr/dashboard", false, false, false},
      {"wss://app.orvel.fr/dashboard", false, false, false},
      {"https://evil.example/dashboard", false, false, false},
      {"https://sub.app.orvel.fr/dashboard", false, false, false},
      {"https://orvel.fr/dashboard", false, false, false},
      {"https://app.orvel.fr.evil.example/dashboard", false, false, false},
      {"https://app.orvel.fr./dashboard", false, false, false},
      {"https://app-orvel.fr/dashboard", false, false, false},
      {"https://app.orvel.fr:8443/dashboard", false, false, false},
      {"https://app.orvel.fr:80/dashboard", false, false, false},
      // The URL parser drops the default port.
      {"https://app.orvel.fr:443/dashboard", true, true, false},
      // The host is compared as the URL parser writes it.
      {"https://APP.Orvel.FR/dashboard", true, true, false},
      {"https://app.orvel.fr\\dashboard", true, true, false},
  });
}

TEST_F(UrlPatternGrants, UserInfoDoesNotChangeTheHost) {
  expect_rows({
      {"https://app.orvel.fr@evil.example/dashboard", false, false, false},
      {"https://app.orvel.fr:443@evil.example/dashboard", false, false, false},
      {"https://evil.example\\@app.orvel.fr/dashboard", false, false, false},
      // Credentials on the right host: username and password are wildcards.
      {"https://user:pw@app.orvel.fr/dashboard", true, true, false},
  });
}

TEST_F(UrlPatternGrants, PathsAreComparedInTheirParsedForm) {
  expect_rows({
      // Percent-encoding is not decoded...
      {"https://app.orvel.fr/%64ashboard", true, false, false},
      {"https://app.orvel.fr/dashboard%2Fx", true, false, false},
      {"https://app.orvel.fr/dashboard%2F", true, false, false},
      // ...but dot segments, encoded or not, are resolved before matching.
      {"https://app.orvel.fr/dashboard/../x", true, false, false},
      {"https://app.orvel.fr/x/../dashboard", true, true, false},
      {"https://app.orvel.fr/x/%2e%2E/dashboard", true, true, false},
      {"https://app.orvel.fr/dashboard/./", true, false, true},
      {"https://app.orvel.fr/dashboard/%C3%A9", true, false, true},
      {"https://app.orvel.fr/dashboard/\xc3\xa9", true, false, true},
  });
}

TEST_F(UrlPatternGrants, LongUrlsDoNotExhaustTheStack) {
  const std::string deep = "https://app.orvel.fr/dashboard/" + std::string(300000, 'a');
  EXPECT_TRUE(test_url(below_, deep));
  EXPECT_TRUE(test_url(below_, "https://app.orvel.fr/dashboard/?" + std::string(300000, 'q')));
  EXPECT_FALSE(test_url(exact_, deep));
}

TEST(UrlPattern, NamedGroupsMatchOneSegment) {
  auto pattern = compile_ok("https://example.com/users/:id");
  EXPECT_EQ(pattern.component_regexp(UrlComponent::pathname), R"(^\/users(?:\/([^\/]+?))$)");
  expect_cases("https://example.com/users/:id", {
                                                    {"https://example.com/users/42", true},
                                                    {"https://example.com/users/", false},
                                                    {"https://example.com/users", false},
                                                    {"https://example.com/users/42/x", false},
                                                });
  expect_cases("https://example.com/items/:id(\\d+)", {
                                                          {"https://example.com/items/12", true},
                                                          {"https://example.com/items/ab", false},
                                                      });
  expect_cases("https://example.com/:a-:b.html", {
                                                     {"https://example.com/x-y.html", true},
                                                     {"https://example.com/x.html", false},
                                                 });
}

TEST(UrlPattern, Modifiers) {
  expect_cases("https://example.com/books/:id?", {
                                                     {"https://example.com/books", true},
                                                     {"https://example.com/books/1", true},
                                                     {"https://example.com/books/", false},
                                                     {"https://example.com/books/1/2", false},
                                                 });
  expect_cases("https://example.com/files/:path+", {
                                                       {"https://example.com/files/a", true},
                                                       {"https://example.com/files/a/b/c", true},
                                                       {"https://example.com/files", false},
                                                       {"https://example.com/files/", false},
                                                   });
  expect_cases("https://example.com/files/:path*", {
                                                       {"https://example.com/files", true},
                                                       {"https://example.com/files/a/b", true},
                                                       {"https://example.com/filesx", false},
                                                   });
  // A '*' after a group is a modifier; after plain text it is a wildcard.
  expect_cases("https://example.com/a/(\\d+)*", {
                                                    {"https://example.com/a", true},
                                                    {"https://example.com/a/1/2", true},
                                                    {"https://example.com/a/x", false},
                                                });
}

TEST(UrlPattern, NonCapturingGroups) {
  auto pattern = compile_ok("https://example.com/{blog/}?post");
  EXPECT_EQ(pattern.component_regexp(UrlComponent::pathname), R"(^\/(?:blog\/)?post$)");
  expect_cases("https://example.com/{blog/}?post", {
                                                       {"https://example.com/post", true},
                                                       {"https://example.com/blog/post", true},
                                                       {"https://example.com/blogpost", false},
                                                   });
  expect_cases("http{s}?://example.com/*", {
                                               {"http://example.com/x", true},
                                               {"https://example.com/x", true},
                                               {"ftp://example.com/x", false},
                                           });
}

TEST(UrlPattern, HostnamePatterns) {
  expect_cases("https://*.example.com/*", {
                                              {"https://a.example.com/", true},
                                              {"https://a.b.example.com/", true},
                                              {"https://example.com/", false},
                                              {"https://aexample.com/", false},
                                          });
  expect_cases("https://:sub.example.com/*", {
                                                 {"https://a.example.com/", true},
                                                 {"https://a.b.example.com/", false},
                                             });
  expect_cases(
      "https://b\xc3\xbc"
      "cher.example/*",
      {
          {"https://xn--bcher-kva.example/", true},
          {"https://B\xc3\x9c"
           "CHER.example/",
           true},
      });
  expect_cases(R"(http://[\:\:1]:8080/*)", {
                                               {"http://[0:0::1]:8080/x", true},
                                               {"http://[::2]:8080/x", false},
                                           });
  expect_cases("http://127.0.0.1/*", {{"http://0x7f.1/", true}});
}

TEST(UrlPattern, PortsAndDefaults) {
  expect_cases("https://example.com:8080/*", {
                                                 {"https://example.com:8080/", true},
                                                 {"https://example.com/", false},
                                             });
  expect_cases("https://example.com:443/*", {
                                                {"https://example.com/", true},
                                                {"https://example.com:8443/", false},
                                            });
  expect_cases("http://example.com:*/*", {
                                             {"http://example.com:1/", true},
                                             {"http://example.com/", true},
                                         });
  expect_cases("https://example.com:0443/*",
               {{"https://example.com:443/", false}, {"https://example.com/", false}});
}

TEST(UrlPattern, SearchHashAndUserInfoWhenGiven) {
  expect_cases("https://example.com/p?q=1", {
                                                {"https://example.com/p?q=1", true},
                                                {"https://example.com/p?q=1&r", false},
                                                {"https://example.com/p", false},
                                                {"https://example.com/p?q=1#any", true},
                                            });
  expect_cases("https://example.com/p#top", {
                                                {"https://example.com/p#top", true},
                                                {"https://example.com/p?x#top", true},
                                                {"https://example.com/p#bottom", false},
                                            });
  expect_cases("https://user:*@example.com/*", {
                                                   {"https://user:x@example.com/", true},
                                                   {"https://user@example.com/", true},
                                                   {"https://other:x@example.com/", false},
                                                   {"https://example.com/", false},
                                               });
}

TEST(UrlPattern, FixedTextIsCanonicalised) {
  expect_cases("HTTPS://EXAMPLE.com/a b/./c/../d", {
                                                       {"https://example.com/a%20b/d", true},
                                                       {"https://example.com/a b/d", true},
                                                       {"https://example.com/a%20b/c/d", false},
                                                   });
  expect_cases("https://example.com/caf\xc3\xa9", {{"https://example.com/caf%C3%A9", true}});
  expect_cases("https://example.com/p?a b'", {{"https://example.com/p?a b'", true}});
  expect_cases("https://example.com/p#a b", {{"https://example.com/p#a b", true}});
  // Opaque paths of other schemes stay text.
  expect_cases(R"(data\:text/plain,*)", {
                                            {"data:text/plain,hello", true},
                                            {"data:text/html,hello", false},
                                        });
  expect_cases("mailto:*@example.com", {
                                           {"mailto:a@example.com", true},
                                           {"mailto:a@example.org", false},
                                       });
  // Dot segments that climb over the text after a group leave nothing of it: the standard's
  // substring from the third character of a shorter text is empty.
  for (const std::string_view text : {"https://h/:a./..", "ws:/:l./.."}) {
    EXPECT_EQ(compile_ok(text).component_regexp(UrlComponent::pathname), R"(^(?:\/([^\/]+?))$)")
        << text;
  }
  expect_cases("https://h/:a./..", {{"https://h/x", true}, {"https://h/x/y", false}});
}

TEST(UrlPattern, RefusesWhatDoesNotParseOrCompile) {
  for (const std::string_view text : {
           "",                                // no protocol
           "/dashboard",                      // relative, and there is no base URL
           "app.orvel.fr/dashboard",          //   the same
           "https://example.com/:id(",        // unclosed regexp
           "https://example.com/:id()",       // empty regexp
           "https://example.com/(?=a)",       // regexp starting with '?'
           "https://example.com/((a))",       // capturing group inside a regexp
           "https://example.com/:a/:a",       // duplicate name
           "https://example.com/{abc",        // unclosed group
           "https://example.com/\\",          // escape at the end
           "https://example.com/:",           // name missing
           "https://example.com/(\xc3\xa9)",  // non-ASCII regexp
           "https://example.com:99999/",      // port out of range
           "https://example.com:8x/",         // port with letters
           "https://exa mple.com/",           // forbidden host code point
           "htt ps://example.com/",           // bad scheme
           "https://[::1/",                   // bad IPv6
           "https://example.com/(*a)",        // regexp that ECMAScript refuses
           "http://[::1]/",                   // ':' in a hostname must be escaped
           "data:text/plain,*",               // ":text" is a group name, not the scheme
           "https://example.com/\xff",        // not UTF-8
       }) {
    const auto pattern = UrlPattern::compile(text);
    EXPECT_FALSE(pattern.ok()) << text;
  }
  const auto error = UrlPattern::compile("https://example.com/:a/:a");
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().message,
            "invalid URL pattern `https://example.com/:a/:a`: pathname: duplicate group name `a`");
  EXPECT_EQ(UrlPattern::compile("/dashboard").error().message,
            "invalid URL pattern `/dashboard`: no protocol, and there is no base URL");
}

// std::regex reads the digits of a back-reference or a count into a number that overflows from 19
// digits on, and copies a counted atom once per count: such groups are refused before it sees them,
// with the usual error, whatever the number of digits.
TEST(UrlPattern, RefusesBackReferencesAndCountsThatWouldBlowUp) {
  for (const std::string& text : std::vector<std::string>{
           R"(a:(\9999999999999999999))",
           R"(a:(a{9999999999999999999}))",
           R"(a:(a{1,99999999999999999999999}))",
           R"(a:(a{99999999999999999999,}))",
           R"(https://h/([\9999999999999999999]))",
           R"(https://h/(\1))",
           R"(https://h/(a{1002}))",
           R"(https://h/((?:a{40}){30}))",
           R"(https://h/:x(a{2}{2}{2}{2}{2}{2}{2}{2}{2}{2}))",
           R"(https://h/((?:a|b|c|d){400}))",
           "https://h/(a{" + std::string(5000, '9') + "})",
       }) {
    const auto pattern = UrlPattern::compile(text);
    ASSERT_FALSE(pattern.ok()) << text;
    EXPECT_TRUE(pattern.error().message.starts_with("invalid URL pattern `" + text + "`: "))
        << pattern.error().message;
    EXPECT_NE(pattern.error().message.find(": invalid regular expression ^"), std::string::npos)
        << pattern.error().message;
  }
  EXPECT_EQ(UrlPattern::compile(R"(a:(\9999999999999999999))").error().message,
            R"(invalid URL pattern `a:(\9999999999999999999)`: pathname: invalid regular )"
            R"(expression ^(\9999999999999999999)$)");

  // Counts within the limit, and digit runs that are no count or back-reference.
  expect_cases(R"(https://h/:y(\d{4})/:n(\d{1,900}))",
               {{"https://h/2024/7", true}, {"https://h/202/7", false}});
  std::string ab;
  for (int i = 0; i < 300; ++i) ab += "ab";
  expect_cases(R"(https://h/((?:ab){300}))",
               {{"https://h/" + ab, true}, {"https://h/" + ab.substr(2), false}});
  for (const std::string_view text : {
           R"(https://h/(a{1001}))",
           R"(https://h/((?:a{30}){30}))",
           R"(https://h/([{9999999999999999999}]))",
           R"(https://h/(\{9999999999999999999}))",
           R"(https://h/(\\9999999999999999999))",
           R"(https://h/(\09999999999999999999))",
           R"(https://h/(\x41{3}[[:digit:]]{2}))",
       }) {
    EXPECT_TRUE(UrlPattern::compile(text).ok()) << text;
  }
}

}  // namespace
}  // namespace orvel::support
