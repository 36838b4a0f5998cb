/*
 * Checks window settings apart from the JSON reader: the main window record against its
 * description and the defaults, the uniqueness and size of the key table, the label rule in
 * validate_window_label, and how navigation_target turns an app page into an address. Pages
 * resolve against the build's front-end URL when one is set, otherwise against the local origin.
 */
#include "context/window_settings.h"

#include <gtest/gtest.h>

#include <set>

#include "context/configuration.h"
#include "main_window.h"

namespace orvel::context {
namespace {

TEST(WindowSettings, MainWindowDiffersFromDefaultsOnlyInTitleAndSizes) {
  const WindowSettings main = main_window_settings();
  EXPECT_TRUE(main_window::is_as_described(main));
  EXPECT_EQ(main.url, WindowPage(AppPage{"index.html"}));

  // Putting back the five fields the main window changes must restore the defaults exactly. This
  // also means the default page is the same index.html app page.
  WindowSettings reset = main;
  const WindowSettings defaults;
  reset.title = defaults.title;
  reset.width = defaults.width;
  reset.height = defaults.height;
  reset.min_width = defaults.min_width;
  reset.min_height = defaults.min_height;
  EXPECT_EQ(reset, defaults);
  EXPECT_EQ(defaults.width, 800);
  EXPECT_EQ(defaults.height, 600);
}

TEST(WindowSettings, KeyTableHasEveryFieldOnceWithItsAliases) {
  std::set<std::string_view> names;
  std::size_t aliases = 0;
  // Keys and aliases share one set, so a key that equals another field's alias is caught too.
  for (const auto& entry : kWindowSettingsKeys) {
    EXPECT_TRUE(names.insert(entry.key).second) << entry.key;
    for (auto alias : entry.aliases) {
      if (alias.empty()) continue;
      ++aliases;
      EXPECT_TRUE(names.insert(alias).second) << alias;
    }
  }
  // The key count of 61 matches the sample table in the JSON reader tests.
  EXPECT_EQ(kWindowSettingsKeys.size(), 61u);
  // Every multi-word key but windowClassname has a kebab-case alias; one also has a snake_case one.
  EXPECT_EQ(aliases, 36u);
}

TEST(WindowSettings, LabelRule) {
  // The accepted names use letters, digits and all four marks: dash, slash, colon and underscore.
  for (const char* good : {"main", "a-b/c:d_e", "Main2", ""}) {
    EXPECT_TRUE(validate_window_label(good).ok()) << good;
  }
  // A space, a dot, a '!' and a non-ASCII letter are each refused. Event names, by contrast,
  // accept letters of any script.
  for (const char* bad : {"ma in", "a.b", "main!", "é"}) {
    const auto status = validate_window_label(bad);
    ASSERT_FALSE(status.ok()) << bad;
    EXPECT_EQ(status.error().message,
              "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
}

TEST(WindowSettings, NavigationTarget) {
  BuildSettings build;
  build.frontend = support::Url::parse("https://app.orvel.fr/dashboard/").value();
  const auto local = support::Url::parse("wevra://localhost").value();
  struct Case {
    const char* page;
    const char* target;
  };
  for (const Case& c : {
           // Only the exact page index.html maps to the base itself; "./index.html" is resolved as
           // a relative reference and keeps its file name. A path with a leading slash replaces
           // the base's directory.
           Case{"index.html", "https://app.orvel.fr/dashboard/"},  // the location itself
           Case{"./index.html", "https://app.orvel.fr/dashboard/index.html"},
           Case{"other.html", "https://app.orvel.fr/dashboard/other.html"},
           Case{"sub/p.html", "https://app.orvel.fr/dashboard/sub/p.html"},
           Case{"/x.html", "https://app.orvel.fr/x.html"},
       }) {
    // The local origin is passed in every case, but with a front-end URL set it plays no part in
    // these results.
    const auto target = navigation_target(AppPage{c.page}, build, local);
    ASSERT_TRUE(target.ok()) << c.page;
    EXPECT_EQ(target->href(), c.target) << c.page;
  }
  // Without a front-end URL the application's own local origin is the base.
  const BuildSettings local_only;
  // The same rules hold against the local origin: index.html gives the origin unchanged, and other
  // pages are appended to it.
  EXPECT_EQ(navigation_target(AppPage{"index.html"}, local_only, local)->href(),
            "wevra://localhost");
  EXPECT_EQ(navigation_target(AppPage{"a.html"}, local_only, local)->href(),
            "wevra://localhost/a.html");
}

}  // namespace
}  // namespace orvel::context
