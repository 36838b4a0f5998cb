/*
 * Tests the opener set's reveal_item_in_dir command and the reveal_groups function behind it. The
 * fixture builds a temporary folder tree, including a dangling link, and runs the command through
 * opener_set({}) with a FakeLauncher that records each folder window it is asked to show. The
 * tests check that paths are grouped into one window per parent folder and that every path is
 * checked before any window is shown. They also check that path text is resolved by Windows rules,
 * that launcher failures are ignored, and that arguments other than a list of strings are refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_launcher.h"
#include "fakes/run_set_command.h"
#include "ipc/command.h"
#include "sets/opener/opener_set.h"
#include "sets/opener/reveal_paths.h"

namespace orvel::sets::opener {
namespace {

using fakes::FakeLauncher;
using nlohmann::json;
namespace fs = std::filesystem;

// A folder T with T/a.txt, T/b.txt, T/sub/c.txt and a dangling link T/gone.
class OpenerReveal : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so the pattern must be a writable string.
  OpenerReveal() {
    std::string pattern = (fs::temp_directory_path() / "opener-reveal-XXXXXX").string();
    root_ = fs::path(mkdtemp(pattern.data()));
    fs::create_directory(root_ / "sub");
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt"}) std::ofstream(root_ / name) << "x";
    // The link's target is never created, so "gone" exists only as a dangling link.
    fs::create_symlink(root_ / "nowhere", root_ / "gone");
    services_.provide<platform::Launcher>(&launcher_);
  }
  // remove_all also deletes the link and the subfolder.
  ~OpenerReveal() override { fs::remove_all(root_); }

  // Builds paths as text joined with "/", the form the command receives.
  std::string at(std::string_view name) const { return root_.string() + "/" + std::string(name); }

  ipc::CommandAnswer reveal(const ipc::Payload& args) {
    return fakes::run_set_command(set_, "reveal_item_in_dir", args, services_).value();
  }

  static ipc::CommandAnswer failure(std::string_view text) {
    return ipc::answer_failure(std::string(text));
  }
  static ipc::CommandAnswer null() { return ipc::answer_json(nullptr); }

  fs::path root_;
  FakeLauncher launcher_;
  ipc::Services services_;
  // No scope is given; reveal does not need one.
  orvel::ipc::ServiceSet set_ = opener_set({});
};

TEST_F(OpenerReveal, ShowsOneWindowPerFolderWithItsItemsSelected) {
  // Groups follow the order in which each folder first appears, and items keep their request
  // order: b then a under the root, then c under sub.
  EXPECT_EQ(reveal(json{{"paths", {at("b.txt"), at("sub/c.txt"), at("a.txt")}}}), null());
  EXPECT_EQ(launcher_.shown,
            (std::vector<FakeLauncher::Shown>{{root_.string(), {at("b.txt"), at("a.txt")}},
                                              {at("sub"), {at("sub/c.txt")}}}));
  launcher_.shown.clear();
  // An empty list shows nothing and still answers null.
  EXPECT_EQ(reveal(json{{"paths", json::array()}}), null());
  EXPECT_TRUE(launcher_.shown.empty());
}

TEST_F(OpenerReveal, ChecksEveryPathBeforeShowingAny) {
  // The page's own form of the root, not the POSIX one.
  const std::string no_parent = R"(Path doesn't have a parent: \)";
  struct Case {
    std::vector<std::string> paths;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {{""}, "cannot make an empty path absolute"},
      {{at("a.txt"), ""}, "cannot make an empty path absolute"},
      {{at("a.txt"), at("missing.txt")}, "path doesn't exist"},
      {{at("gone")}, "path doesn't exist"},  // a link whose target is gone
      {{"/"}, no_parent},
      {{at("a.txt"), "/"}, no_parent},
      {{"/", at("missing.txt")}, "path doesn't exist"},  // existence is checked for all paths first
      {{"/.."}, no_parent},
      // The system would read the text only up to the NUL, which is another path.
      {{at("a.txt") + std::string(1, '\0') + "x"}, "path doesn't exist"},
      {{at("a.txt") + std::string(1, '\0')}, "path doesn't exist"},
      // Windows-only forms name nothing here.
      {{"C:\\Windows"}, "path doesn't exist"},
      {{"C:" + at("a.txt")}, "path doesn't exist"},
      {{"\\\\server\\share\\x"}, "path doesn't exist"},
      {{"\\\\?\\C:\\x"}, "path doesn't exist"},
      {{"\\\\.\\COM1"}, "path doesn't exist"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reveal(json{{"paths", c.paths}}), failure(c.failure)) << json(c.paths).dump();
  }
  EXPECT_TRUE(launcher_.shown.empty());
}

// reveal_groups gets the current folder as a result, so the test can pass one that fails.
TEST_F(OpenerReveal, ResolvesPathsInTheirTextAsTheWindowsRulesRead) {
  const std::string t = root_.string();
  std::string backslashed = at("sub/c.txt");
  // Turns every "/" into "\" to make an absolute path written with backslashes.
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  const std::vector<std::string> paths = {
      "a.txt",                   // relative to the current folder
      "./sub/../b.txt",          // ".." goes in the text, before the system sees it
      "sub\\c.txt",              // "\" separates too
      backslashed,               // an absolute path written with "\"
      at("sub/"),                // a trailing separator: the item is the folder itself
      "/../.." + t + "//a.txt",  // ".." never climbs above the root
      at("sub/./../sub/c.txt"),
  };
  // For example, "./sub/../b.txt" becomes T/b.txt in T's group and at("sub/") becomes the item
  // T/sub; duplicates are kept, so T's group ends up holding a.txt twice.
  const auto groups = reveal_groups(paths, support::Result<std::string>(t));
  ASSERT_TRUE(groups.ok()) << groups.error().message;
  EXPECT_EQ(*groups, (std::vector<RevealGroup>{
                         {t, {at("a.txt"), at("b.txt"), at("sub"), at("a.txt")}},
                         {at("sub"), {at("sub/c.txt"), at("sub/c.txt"), at("sub/c.txt")}}}));

  // The current folder is needed only for relative paths.
  const support::Result<std::string> unreadable =
      support::make_error("No such file or directory (os error 2)");
  EXPECT_TRUE(reveal_groups(std::vector<std::string>{at("a.txt")}, unreadable).ok());
  const auto relative = reveal_groups(std::vector<std::string>{"a.txt"}, unreadable);
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error().message, "No such file or directory (os error 2)");
}

TEST_F(OpenerReveal, GoesOnWhenTheFileManagerFailsAndNeverChecksAScope) {
  // The show failure is ignored: the command still answers null, and each of the two folders is
  // still passed to the launcher.
  launcher_.fail_show =
      "The name org.freedesktop.FileManager1 was not provided by any .service files";
  EXPECT_EQ(reveal(json{{"paths", {at("a.txt"), at("sub/c.txt")}}}), null());
  EXPECT_EQ(launcher_.shown.size(), 2u);
}

TEST_F(OpenerReveal, RefusesPathsThatAreNotAListOfTexts) {
  // Errors name the key and command, then the reader's message for the wrong type or the missing
  // key.
  EXPECT_EQ(
      reveal(json{{"paths", at("a.txt")}}),
      failure("invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"" +
              at("a.txt") + "\", expected a sequence"));
  EXPECT_EQ(reveal(json{{"paths", {at("a.txt"), 1}}}),
            failure("invalid args `paths` for command `reveal_item_in_dir`: invalid type: integer "
                    "`1`, expected a "
                    "string"));
  EXPECT_EQ(reveal(json::object()),
            failure("invalid args `paths` for command `reveal_item_in_dir`: command "
                    "reveal_item_in_dir missing "
                    "required key paths"));
  EXPECT_TRUE(launcher_.shown.empty());
}

}  // namespace
}  // namespace orvel::sets::opener
