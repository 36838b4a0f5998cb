/*
 * Tests what open and save answer once the user picks paths, and what each pick adds to the
 * file-system scope. The fixture builds a real tree with Link as a symlink to A and provides the
 * scope. pick() opens a dialog, checks it is still unanswered, finishes the newest chooser with
 * the given paths and returns the shown answer. reachable() takes the canonical form of a fixed
 * list of tree paths and lists those the scope allows. Answers carry page-form path text, while
 * the scope is judged on real paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_paths.h"
#include "sets/dialog/dialog_call.h"

namespace orvel::sets::dialog {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using namespace testing;  // the dialog tests' helpers

// A real tree: <root>/A/{a.txt, b.txt, sub/deep.txt}, <root>/B/b.txt, <root>/Link -> A.
class DialogPick : public ::testing::Test {
 protected:
  DialogPick() {
    // The link exists before any pick, so canonical paths under Link resolve into A.
    stdfs::create_directory_symlink(at("A"), at("Link"));
    dialog_.provide_scope();
  }

  stdfs::path at(const std::string& below) const { return tree_.at(below); }
  std::string page(const std::string& below) const { return page_text(at(below)); }

  // Opens a dialog with `command` and `options`, and lets the user pick `picked`.
  std::string pick(const std::string& command, const json& options,
                   std::vector<stdfs::path> picked) {
    auto answer = dialog_.call(command, {{"options", options}});
    EXPECT_EQ(shown(answer), "none yet");
    // With no chooser the pick cannot be finished; this text makes the caller's comparison fail in
    // a readable way.
    if (dialog_.dialogs.choosers.empty()) return "no dialog";
    dialog_.dialogs.choosers.back().done(std::move(picked));
    return shown(answer);
  }

  // Which of the tree's paths the fs commands may now reach.
  std::vector<std::string> reachable() const {
    std::vector<std::string> out;
    // A path with no canonical form is left out. A/new.txt is checked while no file exists there
    // yet, so its verdict shows how a child that does not exist yet is treated. Link/a.txt
    // resolves to A/a.txt.
    for (const char* below : {"A", "A/a.txt", "A/b.txt", "A/new.txt", "A/sub", "A/sub/deep.txt",
                              "B", "B/b.txt", "Link/a.txt"}) {
      const auto real = platform::canonical_path(at(below));
      if (real && dialog_.scope.test(real.value()) == fs::ScopeVerdict::allowed)
        out.push_back(below);
    }
    return out;
  }

  FolderTree tree_{{"A/sub", "B"}, {"A/a.txt", "A/b.txt", "A/sub/deep.txt", "B/b.txt"}};
  DialogCall dialog_;
};

// An empty pick answers null in every mode, even a multiple one, and admits nothing.
TEST_F(DialogPick, NothingPickedIsNullAndAdmitsNothing) {
  EXPECT_EQ(pick("open", json::object(), {}), "ok null");
  EXPECT_EQ(pick("open", {{"multiple", true}}, {}), "ok null");
  EXPECT_EQ(pick("open", {{"directory", true}, {"recursive", true}}, {}), "ok null");
  EXPECT_EQ(pick("save", json::object(), {}), "ok null");
  EXPECT_TRUE(reachable().empty());
}

// recursive has no effect on a file: only that file joins the scope. Link/a.txt is reachable
// because it resolves to the same file.
TEST_F(DialogPick, AFileJoinsTheScopeAsExactlyThatFile) {
  EXPECT_EQ(pick("open", {{"recursive", true}}, {at("A/a.txt")}),
            "ok " + json(page("A/a.txt")).dump());
  EXPECT_EQ(reachable(), (std::vector<std::string>{"A/a.txt", "Link/a.txt"}));
}

// The list keeps the dialog's order, B before A, with no sorting.
TEST_F(DialogPick, SeveralFilesAreAnsweredAsAListInTheDialogsOrder) {
  EXPECT_EQ(pick("open", {{"multiple", true}}, {at("B/b.txt"), at("A/a.txt")}),
            "ok " + json::array({page("B/b.txt"), page("A/a.txt")}).dump());
  EXPECT_EQ(reachable(), (std::vector<std::string>{"A/a.txt", "B/b.txt", "Link/a.txt"}));
  // One file in a multiple pick is still a list.
  EXPECT_EQ(pick("open", {{"multiple", true}}, {at("A/b.txt")}),
            "ok " + json::array({page("A/b.txt")}).dump());
}

// A folder admits itself and its direct children, including the missing new.txt and the folder
// sub, but not sub/deep.txt. A recursive pick of the same folder adds the deeper entries.
TEST_F(DialogPick, AFolderJoinsWithWhatIsDirectlyInItUnlessRecursive) {
  EXPECT_EQ(pick("open", {{"directory", true}}, {at("A")}), "ok " + json(page("A")).dump());
  EXPECT_EQ(reachable(), (std::vector<std::string>{"A", "A/a.txt", "A/b.txt", "A/new.txt", "A/sub",
                                                   "Link/a.txt"}));
  EXPECT_EQ(pick("open", {{"directory", true}, {"recursive", true}}, {at("A")}),
            "ok " + json(page("A")).dump());
  EXPECT_EQ(reachable(), (std::vector<std::string>{"A", "A/a.txt", "A/b.txt", "A/new.txt", "A/sub",
                                                   "A/sub/deep.txt", "Link/a.txt"}));
}

TEST_F(DialogPick, SeveralFoldersEachJoinAsAsked) {
  EXPECT_EQ(pick("open", {{"directory", true}, {"multiple", true}, {"recursive", false}},
                 {at("A/sub"), at("B")}),
            "ok " + json::array({page("A/sub"), page("B")}).dump());
  EXPECT_EQ(reachable(), (std::vector<std::string>{"A/sub", "A/sub/deep.txt", "B", "B/b.txt"}));
}

// The answer keeps the link path as picked, but only the real A/b.txt is admitted.
TEST_F(DialogPick, APickThroughALinkJoinsWhereItReallyLiesAndIsAnsweredAsPicked) {
  EXPECT_EQ(pick("open", json::object(), {at("Link/b.txt")}),
            "ok " + json(page("Link/b.txt")).dump());
  EXPECT_EQ(reachable(), (std::vector<std::string>{"A/b.txt"}));
}

// The save target is admitted before it exists, and the verdict stays the same once it is written.
TEST_F(DialogPick, SaveAdmitsItsTargetBeforeItExists) {
  EXPECT_EQ(pick("save", {{"defaultPath", page("A/new.txt")}}, {at("A/new.txt")}),
            "ok " + json(page("A/new.txt")).dump());
  EXPECT_EQ(reachable(), (std::vector<std::string>{"A/new.txt"}));
  // And it stays admitted once written.
  std::ofstream(at("A/new.txt")) << "x";
  EXPECT_EQ(reachable(), (std::vector<std::string>{"A/new.txt"}));
}

// A picked name that contains a backslash cannot be given to the page. The whole pick fails with
// an error that mentions the backslash, and the valid folder B is not admitted either.
TEST_F(DialogPick, APathThePageCouldNotNameFailsAndAdmitsNothing) {
  stdfs::create_directory(at("A/back\\slash"));
  const std::string answer =
      pick("open", {{"directory", true}, {"multiple", true}}, {at("B"), at("A/back\\slash")});
  EXPECT_TRUE(answer.starts_with("error ")) << answer;
  EXPECT_NE(answer.find("backslash"), std::string::npos) << answer;
  EXPECT_TRUE(reachable().empty());
}

// With no provide_scope call, the answer text is unchanged.
TEST_F(DialogPick, WithoutTheFileSystemScopeTheAnswerIsTheSame) {
  DialogCall no_scope;
  auto answer = no_scope.call("open", {{"options", {{"directory", true}}}});
  no_scope.dialogs.choosers.back().done({at("A")});
  EXPECT_EQ(shown(answer), "ok " + json(page("A")).dump());
}

// Dialogs finished in any order answer only their own calls. first stays pending until its own
// chooser finishes, and id 7 answers "No".
TEST_F(DialogPick, SeveralDialogsAreOpenAtOnceAndEachAnswersItsOwnCall) {
  auto first = dialog_.call("open", {{"options", json::object()}});
  auto second = dialog_.call("message", {{"message", "m"}, {"buttons", "YesNo"}});
  auto third = dialog_.call("save", {{"options", json::object()}});
  ASSERT_EQ(dialog_.dialogs.choosers.size(), 2u);
  ASSERT_EQ(dialog_.dialogs.messages.size(), 1u);
  dialog_.dialogs.choosers[1].done({at("B/new.txt")});
  dialog_.dialogs.messages[0].done(7);
  EXPECT_EQ(shown(first), "none yet");
  dialog_.dialogs.choosers[0].done({});
  EXPECT_EQ(shown(first), "ok null");
  EXPECT_EQ(shown(second), R"(ok "No")");
  EXPECT_EQ(shown(third), "ok " + json(page("B/new.txt")).dump());
}

}  // namespace
}  // namespace orvel::sets::dialog
