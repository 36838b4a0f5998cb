/*
 * Tests the opener set's open_url command against a UrlScope built from allow and deny entries,
 * with a FakeLauncher recording each URL it is asked to open. The fixture registers the launcher
 * in services_, and use_scope rebuilds set_ with a scope callback that returns a fixed scope.
 * open_url then runs the command through run_set_command, so each test must set a scope before
 * calling it. The cases cover which URLs the system scope admits and how deny entries and an
 * entry's app field decide what a "with" value may use. They also cover the fact that the scope is
 * fetched before the arguments are read, and how convert_scope_entry turns JSON into entries.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_launcher.h"
#include "fakes/run_set_command.h"
#include "ipc/command.h"
#include "sets/opener/opener_set.h"
#include "sets/opener/url_scope.h"

namespace orvel::sets::opener {
namespace {

using fakes::FakeLauncher;
using nlohmann::json;

// The opener's global scope in this system, as the permission data holds it.
const json kSystemAllow = json::array(
    {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}});

// Allow and deny lists keep their JSON order; each conversion is unwrapped with value(), so every
// entry given here must convert.
UrlScope scope_of(const json& allow, const json& deny = json::array()) {
  UrlScope scope;
  for (const json& value : allow) scope.allow.push_back(convert_scope_entry(value).value());
  for (const json& value : deny) scope.deny.push_back(convert_scope_entry(value).value());
  return scope;
}

class OpenerOpenUrl : public ::testing::Test {
 protected:
  // services_ holds only the launcher's address; launcher_ is declared first, so it is destroyed
  // after services_ and set_.
  OpenerOpenUrl() { services_.provide<platform::Launcher>(&launcher_); }

  // The lambda captures the scope by value, so every later call sees this scope even after the
  // argument is gone.
  void use_scope(const UrlScope& scope) {
    set_ = opener_set(
        {.scope = [scope](ipc::CommandContext&) { return support::Result<UrlScope>(scope); }});
  }

  // Only the run's outer result is unwrapped; refusals by the command arrive as failure answers
  // that the tests compare.
  ipc::CommandAnswer open_url(const ipc::Payload& args) {
    return fakes::run_set_command(set_, "open_url", args, services_).value();
  }

  static ipc::CommandAnswer failure(std::string_view text) {
    return ipc::answer_failure(std::string(text));
  }
  static ipc::CommandAnswer null() { return ipc::answer_json(nullptr); }

  FakeLauncher launcher_;
  ipc::Services services_;
  orvel::ipc::ServiceSet set_;
};

// Checks both commands' execution mode first, then which URLs pass.
TEST_F(OpenerOpenUrl, WithTheSystemsScopeOpensExactlyLowerCaseWebMailAndTelephoneAddresses) {
  use_scope(scope_of(kSystemAllow));
  EXPECT_EQ(set_.commands.at("open_url").execution, ipc::Execution::async);
  EXPECT_EQ(set_.commands.at("reveal_item_in_dir").execution, ipc::Execution::async);

  const std::vector<std::string> opened = {
      "https://ab",    "http://ab/path?q=1#f",
      "https:\\\\ab",  // a backslash stands for either slash
      "http:/\\ab",
      "http://",      // "*" matches nothing as well
      "https://ab ",  // as sent, trailing space included
      "https://ab\nx", "mailto:a@b?subject=x", "mailto:",
      "tel:+33612",    "tel:(0)6 12",          "https://\xC3\xA9t\xC3\xA9.fr",
  };
  for (const std::string& url : opened) {
    launcher_.opened.clear();
    EXPECT_EQ(open_url(json{{"url", url}}), null()) << url;
    // Without "with" the launcher gets no program, only the URL.
    EXPECT_EQ(launcher_.opened, (std::vector<FakeLauncher::Opened>{{std::nullopt, url}})) << url;
  }
  // null is no "with".
  EXPECT_EQ(open_url(json{{"url", "https://ab"}, {"with", nullptr}}), null());

  // Scheme matching is case-sensitive and leading whitespace is not trimmed, so each of these fits
  // no allow pattern; "https:/x" fails because the pattern needs two separators.
  const std::vector<std::string> refused = {
      "HTTPS://ab",
      "Https://ab",
      "MAILTO:a@b",
      "TEL:1",
      " https://ab",
      "\thttps://ab",
      "https:/x",
      "https:x",
      "https//x",
      "httpx://ab",
      "https:",
      "mailto",
      "mailtoab",
      "tel",
      "javascript:alert(1)",
      "javascript://%0aalert(1)",
      "file:///etc/passwd",
      "ftp://ab",
      "data:text/html,x",
      "//ab",
      "ab",
      "",
      "https\xFF://ab",
  };
  // Cleared once for the whole loop: no refused URL may add anything.
  launcher_.opened.clear();
  for (const std::string& url : refused) {
    // The refusal text is "Not allowed to open url " followed by the URL as sent.
    EXPECT_EQ(open_url(json{{"url", url}}), failure("Not allowed to open url " + url)) << url;
  }
  EXPECT_TRUE(launcher_.opened.empty());
}

// No entry in the system scope has an app, so every "with" value is refused, even an empty one;
// the refusal then ends in " with " plus that value.
TEST_F(OpenerOpenUrl, RefusesEveryWithValueWhenNoEntryNamesAnApp) {
  use_scope(scope_of(kSystemAllow));
  for (const std::string with :
       {"inAppBrowser", "firefox", "", "fire fox; rm -rf ~", "/usr/bin/xterm"}) {
    EXPECT_EQ(open_url(json{{"url", "https://ab"}, {"with", with}}),
              failure("Not allowed to open url https://ab with " + with))
        << with;
  }
  EXPECT_TRUE(launcher_.opened.empty());
}

TEST_F(OpenerOpenUrl, DenyEntriesWinAndAppFieldsDecideWhichWithValuesAnEntryCovers) {
  // The allow list mixes an app name, app true, app false, app null and a path entry; one deny
  // entry has no app and the other has app true.
  use_scope(scope_of(
      json::array({{{"url", "https://*"}},
                   {{"url", "https://docs.*"}, {"app", "firefox"}},
                   {{"url", "https://any.*"}, {"app", true}},
                   {{"url", "https://none.*"}, {"app", false}},
                   {{"url", "http*"}, {"app", nullptr}},
                   {{"path", "/home/*"}, {"app", true}}}),
      json::array({{{"url", "https://any.evil*"}}, {{"url", "*secret*"}, {"app", true}}})));
  struct Case {
    std::string url;
    std::optional<std::string> with;
    bool opens;
  };
  // Each case states whether the call opens; when it does, the launcher must get the "with" value
  // as the program and the URL as sent.
  const std::vector<Case> cases = {
      {"https://ab", std::nullopt, true},
      {"https://any.evil.x", std::nullopt, false},  // denied though "https://*" allows it
      {"https://any.evil.x", "firefox", true},   // that deny entry has no app: it covers no "with"
      {"https://any.secret", "firefox", false},  // a deny entry with app true covers every call
      {"https://a/secret", std::nullopt, false},
      {"https://docs.x", "firefox", true},
      {"https://docs.x", "Firefox", false},  // the app text is compared exactly
      {"https://docs.x", "chromium", false},
      {"https://any.x", "whatever", true},
      {"https://any.x", std::nullopt, true},
      {"https://none.x", "firefox", false},
      {"httpx:y", std::nullopt, true},  // app null is no app
      {"httpx:y", "firefox", false},
      {"/home/u/a.txt", std::nullopt, false},  // path entries never match a URL
      {"/home/u/a.txt", "firefox", false},
  };
  for (const Case& c : cases) {
    launcher_.opened.clear();
    json args{{"url", c.url}};
    // "with" is added only when the case has one, so an absent value differs from any string, even
    // an empty one.
    if (c.with) args["with"] = *c.with;
    if (c.opens) {
      EXPECT_EQ(open_url(args), null()) << c.url;
      // A "with" value names the program that receives the URL as its one argument.
      EXPECT_EQ(launcher_.opened, (std::vector<FakeLauncher::Opened>{{c.with, c.url}})) << c.url;
    } else {
      // open_url_refusal gives the same text as the literal messages in the other tests: the URL
      // alone, or the URL plus " with " and the value.
      EXPECT_EQ(open_url(args), failure(open_url_refusal(c.url, c.with))) << c.url;
      EXPECT_TRUE(launcher_.opened.empty()) << c.url;
    }
  }
}

TEST_F(OpenerOpenUrl, TakesItsScopeBeforeItsArguments) {
  // A failing scope source fails the call even with empty arguments, which would otherwise fail on
  // the missing "url".
  set_ = opener_set({.scope = [](ipc::CommandContext&) -> support::Result<UrlScope> {
    return support::make_error("error deserializing scope: bad entry");
  }});
  EXPECT_EQ(open_url(json::object()), failure("error deserializing scope: bad entry"));

  // Without a scope source nothing may be opened.
  set_ = opener_set({});
  EXPECT_EQ(open_url(json{{"url", "https://ab"}}), failure("Not allowed to open url https://ab"));

  use_scope(scope_of(kSystemAllow));
  // Argument errors name the key and command, then the reader's own message.
  EXPECT_EQ(
      open_url(json::object()),
      failure(
          "invalid args `url` for command `open_url`: command open_url missing required key url"));
  EXPECT_EQ(open_url(json{{"url", "https://ab"}, {"with", false}}),
            failure("invalid args `with` for command `open_url`: invalid type: boolean `false`, "
                    "expected a string"));
  // A bytes payload is refused for "url" before anything is opened.
  EXPECT_EQ(open_url(ipc::Bytes{0x68}), failure("invalid args `url` for command `open_url`: "
                                                "command open_url expected a value for key url but "
                                                "the IPC call used a bytes payload"));
  EXPECT_TRUE(launcher_.opened.empty());
}

TEST_F(OpenerOpenUrl, AnswersTheSystemsMessageWhenNoHandlerStarts) {
  use_scope(scope_of(kSystemAllow));
  // The launcher's failure text becomes the command's failure unchanged.
  launcher_.fail_open = "No application is registered as handling this file";
  EXPECT_EQ(open_url(json{{"url", "tel:123"}}), failure(*launcher_.fail_open));
}

// An extra key is ignored, and the app text is kept as an AppRule.
TEST(OpenerScopeEntry, ConvertsUrlAndPathMapsAndRefusesAnythingElse) {
  const auto url =
      convert_scope_entry(json{{"url", "https://*"}, {"app", "firefox"}, {"extra", 1}});
  ASSERT_TRUE(url.ok());
  ASSERT_TRUE(std::holds_alternative<UrlEntry>(*url));
  EXPECT_EQ(std::get<UrlEntry>(*url).pattern.text(), "https://*");
  EXPECT_EQ(std::get<UrlEntry>(*url).app, AppRule{std::string("firefox")});

  // A URL entry is tried first; a map whose "url" is not text may still be a path entry.
  EXPECT_TRUE(
      std::holds_alternative<UrlEntry>(*convert_scope_entry(json{{"url", "x"}, {"path", "y"}})));
  EXPECT_TRUE(
      std::holds_alternative<PathEntry>(*convert_scope_entry(json{{"url", 5}, {"path", "y"}})));

  constexpr std::string_view kNoVariant = "data did not match any variant of untagged enum Entry";
  // Each of these fails with the single untagged-enum message: bare strings, arrays, a missing or
  // non-text "url", a key in other case, and an app that is neither text, boolean nor null.
  for (const json& value :
       {json("https://*"), json::array({"https://*"}), json::object(), json{{"url", 5}},
        json{{"url", nullptr}}, json{{"URL", "https://*"}}, json{{"url", "x"}, {"app", 1}},
        json{{"path", "x"}, {"app", json::array()}}}) {
    const auto entry = convert_scope_entry(value);
    ASSERT_FALSE(entry.ok()) << value.dump();
    EXPECT_EQ(entry.error().message, kNoVariant) << value.dump();
  }
  // A pattern that does not compile does not convert either.
  EXPECT_FALSE(convert_scope_entry(json{{"url", "https://[z-a]"}}).ok());
  EXPECT_FALSE(convert_scope_entry(json{{"url", "https://a***"}}).ok());
}

}  // namespace
}  // namespace orvel::sets::opener
