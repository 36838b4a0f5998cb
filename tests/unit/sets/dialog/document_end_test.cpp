#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/file_paths.h"
#include "sets/dialog/dialog_call.h"

namespace orvel::sets::dialog {
namespace {

using nlohmann::json;
using namespace testing;  // the dialog tests' helpers

constexpr const char* kEnded =
    "error the document that made the call has ended; the call had no effect";

// A page that asks for dialogs and then leaves: whatever it opened must not stay over the next
// page, and nothing picked for it may widen the file-system scope.
class DialogDocumentEnd : public ::testing::Test {
 protected:
  DialogDocumentEnd() { dialog_.provide_scope(); }

  [[nodiscard]] bool reachable(const std::string& below) const {
    const auto real = platform::canonical_path(tree_.at(below));
    return real && dialog_.scope.test(real.value()) == fs::ScopeVerdict::allowed;
  }

  FolderTree tree_{{"A"}, {"A/a.txt"}};
  DialogCall dialog_;
};

TEST_F(DialogDocumentEnd, EveryDialogOfTheEndedDocumentClosesAndAnswersItAlone) {
  auto message = dialog_.call("message", {{"message", "m"}, {"buttons", "YesNo"}});
  auto open = dialog_.call("open", {{"options", json::object()}});
  auto save = dialog_.call("save", {{"options", json::object()}});
  // Another web view's dialog belongs to another document.
  auto other = dialog_.call("message", {{"message", "other"}}, "side");
  ASSERT_EQ(dialog_.dialogs.messages.size(), 2u);
  ASSERT_EQ(dialog_.dialogs.choosers.size(), 2u);

  dialog_.end_document("main");
  EXPECT_TRUE(dialog_.dialogs.messages[0].closed);
  EXPECT_TRUE(dialog_.dialogs.choosers[0].closed);
  EXPECT_TRUE(dialog_.dialogs.choosers[1].closed);
  EXPECT_FALSE(dialog_.dialogs.messages[1].closed);
  EXPECT_EQ(shown(message), kEnded);
  EXPECT_EQ(shown(open), kEnded);
  EXPECT_EQ(shown(save), kEnded);
  EXPECT_EQ(shown(other), "none yet");

  // The next document's dialogs are its own: they stay until it ends.
  auto next = dialog_.call("message", {{"message", "next"}});
  dialog_.end_document("side");
  EXPECT_TRUE(dialog_.dialogs.messages[1].closed);
  EXPECT_FALSE(dialog_.dialogs.messages[2].closed);
  dialog_.dialogs.messages[2].done(1);
  EXPECT_EQ(shown(next), R"(ok "Ok")");
}

TEST_F(DialogDocumentEnd, ADialogThatCompletedIsNotClosedOrAnsweredAgainWhenItsDocumentEnds) {
  auto open = dialog_.call("open", {{"options", json::object()}});
  dialog_.dialogs.choosers[0].done({tree_.at("A/a.txt")});
  EXPECT_EQ(shown(open), "ok " + json(page_text(tree_.at("A/a.txt"))).dump());
  dialog_.end_document("main");  // the helper fails the test on a second answer
  EXPECT_FALSE(dialog_.dialogs.choosers[0].closed);
  EXPECT_TRUE(reachable("A/a.txt"));
}

// However the pick comes (a toolkit that answers as it closes, a completion already queued), a
// pick for an ended document admits nothing.
TEST_F(DialogDocumentEnd, APickThatCompletesAfterItsDocumentEndedAdmitsNothing) {
  for (const auto& [command, options] :
       {std::pair{"open", json{{"directory", true}}}, std::pair{"save", json::object()}}) {
    SCOPED_TRACE(command);
    auto answer = dialog_.call(command, {{"options", options}});
    dialog_.documents.end_current("main");  // ended, its dialog not yet closed
    dialog_.dialogs.choosers.back().done({tree_.at("A")});
    EXPECT_EQ(shown(answer), kEnded);
    EXPECT_FALSE(reachable("A"));
    EXPECT_FALSE(reachable("A/a.txt"));
  }
}

TEST_F(DialogDocumentEnd, ACallFinishedAfterItsDocumentEndedOpensNothing) {
  dialog_.documents.end_current("main");
  // As a call of the document before that reached the main thread late.
  auto answer = dialog_.call("message", {{"message", "late"}}, "main", 0);
  EXPECT_EQ(shown(answer), kEnded);
  EXPECT_TRUE(dialog_.dialogs.messages.empty());
}

}  // namespace
}  // namespace orvel::sets::dialog
