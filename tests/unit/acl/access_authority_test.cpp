/*
 * Tests AccessAuthority built from the compiled manifest map and the main window's resolved access
 * for the app's host. The fixture turns a command key, a window label and an optional remote URL
 * into a CallSite and asks is_granted. The case table uses it to show that keys, labels and
 * origins must match exactly. Other tests check the compiled grant list's size, order and per-key
 * grants. They also check that global_scope converts a set's JSON entries once per entry type and
 * set, returns the same cached scope when asked again, and reports converter failures with a
 * prefixed message.
 */
#include "acl/access_authority.h"

#include <gtest/gtest.h>

#include "acl/manifest_map.h"

namespace orvel::acl {
namespace {

class AccessAuthorityTest : public ::testing::Test {
 protected:
  // Each test gets a fresh authority. The compiled access is unwrapped with value(), so every test
  // here depends on main_window_access succeeding for this host.
  AccessAuthorityTest()
      : authority_(build_manifest_map(), main_window_access("app.orvel.fr").value()) {}

  // The window label is passed as both of CallSite's first two fields. The third field is true
  // exactly when no URL is given, which the case table treats as a local page.
  bool granted(std::string_view key, std::string_view window,
               std::optional<std::string_view> remote_url) {
    std::optional<support::Url> url;
    // The parsed URL lives in this local optional, so the pointer handed to CallSite stays valid
    // only until this function returns; every URL in the table must parse, or value() fails.
    if (remote_url) url = support::Url::parse(*remote_url).value();
    const CallSite call{window, window, !remote_url, url ? &*url : nullptr};
    return authority_.is_granted(key, call);
  }

  AccessAuthority authority_;
};

// 111 keys appear in key order, so the app set's bundle_type comes first and the window set's
// title comes last.
TEST_F(AccessAuthorityTest, GrantListsAsCompiled) {
  const auto& allowed = authority_.resolved().allowed_commands;
  ASSERT_EQ(allowed.size(), 111u);
  EXPECT_EQ(allowed.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(allowed.rbegin()->first, "plugin:window|title");
  // version has one grant per origin: the local origin first, then the three remote patterns in
  // the order listed below, all for window "main" with no webview pattern and no scope.
  const auto& version = allowed.at("plugin:app|version");
  ASSERT_EQ(version.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<LocalOrigin>(version[0].origin));
  const char* remote[] = {"https://app.orvel.fr/*", "https://app.orvel.fr/dashboard",
                          "https://app.orvel.fr/dashboard/*"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::get<RemoteOrigin>(version[i + 1].origin).pattern_text, remote[i]);
  }
  for (const auto& grant : version) {
    ASSERT_EQ(grant.window_patterns.size(), 1u);
    EXPECT_EQ(grant.window_patterns[0].text(), "main");
    EXPECT_TRUE(grant.webview_patterns.empty());
    EXPECT_FALSE(grant.scope_id.has_value());
  }
  // exists and read_text_file are reached twice during derivation, so they hold 2 reaches × 4
  // origins = 8 grants; write_file is reached once, giving 4.
  EXPECT_EQ(allowed.at("plugin:fs|exists").size(), 8u);
  EXPECT_EQ(allowed.at("plugin:fs|read_text_file").size(), 8u);
  EXPECT_EQ(allowed.at("plugin:fs|write_file").size(), 4u);
  // None of these keys is granted to the main window; dialog confirm is absent even though
  // dialog's allow-confirm permission grants message.
  for (const char* absent : {"plugin:dialog|confirm", "plugin:window|start_dragging",
                             "plugin:opener|open_path", "plugin:shell|execute"}) {
    EXPECT_FALSE(allowed.contains(absent)) << absent;
  }
  EXPECT_FALSE(authority_.app_commands_checked());
}

// Window labels must match whole and with the same case. The host is matched without regard to
// case, and the explicit default port 443 matches the pattern. A different port, plain http,
// another host, a longer host that starts with the app's host, or the app's URL placed inside a
// path all fail. Keys must match the whole text: an extra segment, a core: prefix or an upper-case
// set name each fail.
TEST_F(AccessAuthorityTest, MatchesOriginWindowAndKeyExactly) {
  struct Case {
    const char* key;
    const char* window;
    std::optional<const char*> remote;  // none: a local call
    bool granted;
  };
  for (const Case& c : {
           Case{"plugin:app|version", "main", std::nullopt, true},
           Case{"plugin:app|version", "Main", std::nullopt, false},
           Case{"plugin:app|version", "main2", std::nullopt, false},
           Case{"plugin:app|version", "", std::nullopt, false},
           Case{"plugin:app|version", "main", "https://app.orvel.fr/anything?q#h", true},
           Case{"plugin:app|version", "main", "https://APP.orvel.fr/dashboard", true},
           Case{"plugin:app|version", "main", "https://app.orvel.fr:443/dashboard/x", true},
           Case{"plugin:app|version", "main", "https://app.orvel.fr:8443/dashboard/", false},
           Case{"plugin:app|version", "main", "http://app.orvel.fr/dashboard/", false},
           Case{"plugin:app|version", "main", "https://evil.example/dashboard/", false},
           Case{"plugin:app|version", "main", "https://app.orvel.fr.evil.example/", false},
           Case{"plugin:app|version", "main", "https://evil.example/https://app.orvel.fr/", false},
           Case{"plugin:app|version", "other", "https://app.orvel.fr/", false},
           Case{"plugin:app|version|x", "main", std::nullopt, false},
           Case{"plugin:core:app|version", "main", std::nullopt, false},
           Case{"plugin:APP|version", "main", std::nullopt, false},
           Case{"plugin:dialog|confirm", "main", std::nullopt, false},
       }) {
    EXPECT_EQ(granted(c.key, c.window,
                      c.remote ? std::optional<std::string_view>(*c.remote) : std::nullopt),
              c.granted)
        << c.key << " from " << c.window << " at " << (c.remote ? *c.remote : "a local page");
  }
}

// convert counts its calls. Opener's four allow entries give four conversions, and a second
// request with the same entry type returns the same scope without converting again.
TEST_F(AccessAuthorityTest, GlobalScopesAreConvertedOncePerEntryType) {
  struct UrlEntry {
    std::string url;
  };
  int conversions = 0;
  const std::function<support::Result<UrlEntry>(const nlohmann::json&)> convert =
      [&](const nlohmann::json& value) {
        ++conversions;
        return support::Result<UrlEntry>(UrlEntry{value.at("url").get<std::string>()});
      };
  const auto first = authority_.global_scope<UrlEntry>("opener", convert);
  ASSERT_TRUE(first.ok());
  std::vector<std::string> urls;
  for (const auto& entry : first.value()->allow) urls.push_back(entry.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(first.value()->deny.empty());
  EXPECT_EQ(conversions, 4);
  const auto second = authority_.global_scope<UrlEntry>("opener", convert);
  EXPECT_EQ(second.value(), first.value());
  EXPECT_EQ(conversions, 4);

  // A new entry type forces a fresh conversion even for a set already converted, and the
  // converter's failure comes back with the "error deserializing scope: " prefix.
  struct Other {};
  const auto failing = authority_.global_scope<Other>("opener", [](const nlohmann::json&) {
    return support::Result<Other>(support::make_error("bad entry"));
  });
  ASSERT_FALSE(failing.ok());
  EXPECT_EQ(failing.error().message, "error deserializing scope: bad entry");
  // dialog has no global scope at all, while fs has one whose allow list is empty.
  EXPECT_EQ(authority_.find_global_scope("dialog"), nullptr);
  ASSERT_NE(authority_.find_global_scope("fs"), nullptr);
  EXPECT_TRUE(authority_.find_global_scope("fs")->allow.empty());
}

// Two sets may read their scopes into one entry type: each keeps its own entries.
TEST(AccessAuthorityScopes, SetsWithOneEntryTypeKeepTheirOwnScopes) {
  // An empty manifest map with hand-built access, so only global_scopes affect these results.
  ResolvedAccess access;
  access.global_scopes["first"] = {.allow = {{std::string("a")}}, .deny = {}};
  access.global_scopes["second"] = {.allow = {{std::string("b")}, {std::string("c")}},
                                    .deny = {{std::string("d")}}};
  const AccessAuthority authority({}, std::move(access));
  const std::function<support::Result<std::string>(const nlohmann::json&)> text =
      [](const nlohmann::json& value) {
        return support::Result<std::string>(value.get<std::string>());
      };
  const auto first = authority.global_scope<std::string>("first", text);
  const auto second = authority.global_scope<std::string>("second", text);
  // A set with no global scope still gives an ok result, holding an empty allow and deny list
  // rather than an error.
  const auto none = authority.global_scope<std::string>("third", text);
  ASSERT_TRUE(first.ok() && second.ok() && none.ok());
  EXPECT_EQ(first.value()->allow, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(first.value()->deny.empty());
  EXPECT_EQ(second.value()->allow, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(second.value()->deny, (std::vector<std::string>{"d"}));
  EXPECT_TRUE(none.value()->allow.empty() && none.value()->deny.empty());
  // Asked again, each set gets its own cached scope.
  EXPECT_EQ(authority.global_scope<std::string>("first", text).value(), first.value());
  EXPECT_EQ(authority.global_scope<std::string>("second", text).value(), second.value());
}

}  // namespace
}  // namespace orvel::acl
