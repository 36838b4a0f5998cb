/*
 * Tests the dialog set's registration and its message command. The tests cover how the title, kind
 * and buttons arguments become a platform MessageRequest, which answer each button layout gives
 * for each button pressed or for a dismissal, and how bad arguments are refused. Each call goes
 * through DialogCall, which keeps the shown dialog in dialogs.messages. A test then finishes a
 * kept dialog with done() and reads the pending answer through shown(), which reports "none yet"
 * until then.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sets/dialog/dialog_call.h"

namespace orvel::sets::dialog {
namespace {

using nlohmann::json;
using platform::CommonButton;
using platform::MessageButton;
using platform::MessageKind;
using testing::DialogCall;
using testing::shown;

// The set registers exactly three commands. All of them are sync, so they run on the main thread.
// Its page script must mention both the message and the confirm command names, which is checked by
// substring search.
TEST(DialogSet, OffersItsThreeCommandsOnTheMainThreadAndKeepsThePageScript) {
  const auto set = dialog_set();
  EXPECT_EQ(set.name, "dialog");
  ASSERT_EQ(set.commands.size(), 3u);
  for (const char* name : {"message", "open", "save"}) {
    ASSERT_TRUE(set.commands.contains(name)) << name;
    // Run where the dialogs live, so that no worker of the pool waits for the user.
    EXPECT_EQ(set.commands.at(name).execution, ipc::Execution::sync) << name;
  }
  // Asserted before dereferencing, since calling find on an empty optional would be undefined.
  ASSERT_TRUE(set.page_script);
  EXPECT_NE(set.page_script->find("plugin:dialog|message"), std::string::npos);
  EXPECT_NE(set.page_script->find("plugin:dialog|confirm"), std::string::npos);
}

class DialogMessage : public ::testing::Test {
 protected:
  DialogCall dialog_;
};

// The defaults are the app's name as title, kind info, and one Ok button with id 1. Pressing id 1
// answers the button's name "Ok" as a JSON string.
TEST_F(DialogMessage, WithOnlyAMessageShowsAnInformationTitledAfterTheAppWithOneOkButton) {
  const auto answer = dialog_.call("message", {{"message", "Saved."}});
  ASSERT_EQ(dialog_.dialogs.messages.size(), 1u);
  auto& shown_dialog = dialog_.dialogs.messages[0];
  EXPECT_EQ(shown_dialog.request,
            (platform::MessageRequest{.title = "Orvel",
                                      .message = "Saved.",
                                      .kind = MessageKind::info,
                                      .buttons = {{.id = 1, .common = CommonButton::ok}}}));
  EXPECT_EQ(shown_dialog.owner, &dialog_.windows.window);
  // The call waits for the user, and is answered once the dialog is done.
  EXPECT_EQ(shown(answer), "none yet");
  shown_dialog.done(1);
  EXPECT_EQ(shown(answer), R"(ok "Ok")");
}

// An explicit empty title is kept; only JSON null falls back to the app's name.
TEST_F(DialogMessage, TitleIsTheArgumentEvenWhenEmpty) {
  dialog_.call("message", {{"message", "m"}, {"title", ""}});
  dialog_.call("message", {{"message", "m"}, {"title", nullptr}});
  ASSERT_EQ(dialog_.dialogs.messages.size(), 2u);
  EXPECT_EQ(dialog_.dialogs.messages[0].request.title, "");
  EXPECT_EQ(dialog_.dialogs.messages[1].request.title, "Orvel");
}

// Kind is matched without regard to case and without trimming. So " error", with its leading
// space, and unknown words such as critical fall back to info, and so does null. Only a value that
// is not a string, such as 5, is refused.
TEST_F(DialogMessage, KindIsReadInLowerCaseAndAnythingElseIsInformation) {
  const std::vector<std::pair<json, MessageKind>> kinds = {
      {"ERROR", MessageKind::error},     {"error", MessageKind::error},
      {"Warning", MessageKind::warning}, {"wArNiNg", MessageKind::warning},
      {"Info", MessageKind::info},       {"", MessageKind::info},
      {"critical", MessageKind::info},   {" error", MessageKind::info},
      {nullptr, MessageKind::info}};
  for (const auto& [kind, expected] : kinds) {
    dialog_.call("message", {{"message", "m"}, {"kind", kind}});
    EXPECT_EQ(dialog_.dialogs.messages.back().request.kind, expected) << kind.dump();
  }
  EXPECT_EQ(dialog_.refused("message", {{"message", "m"}, {"kind", 5}}),
            "error invalid args `kind` for command `message`: invalid type: integer `5`, "
            "expected a string");
}

// As the cases show, title is read before message, and message before kind and buttons. The first
// argument that fails is the only one reported. A JSON array payload has no keys, so it fails as a
// missing message.
TEST_F(DialogMessage, ArgumentsAreReadInOrderAndTheFirstFailureIsTheAnswer) {
  EXPECT_EQ(dialog_.refused("message", json::object()),
            "error invalid args `message` for command `message`: command message missing "
            "required key message");
  EXPECT_EQ(dialog_.refused("message", {{"title", 1}}),
            "error invalid args `title` for command `message`: invalid type: integer `1`, "
            "expected a string");
  EXPECT_EQ(dialog_.refused("message", {{"kind", 1}, {"buttons", 1}}),
            "error invalid args `message` for command `message`: command message missing "
            "required key message");
  EXPECT_EQ(dialog_.refused("message", {{"message", "m"}, {"kind", true}, {"buttons", 1}}),
            "error invalid args `kind` for command `message`: invalid type: boolean `true`, "
            "expected a string");
  EXPECT_EQ(dialog_.refused("message", json::array({"m"})),
            "error invalid args `message` for command `message`: command message missing "
            "required key message");
}

// Each layout: its buttons, the answer for each button pressed, and for a dialog closed without
// a button (Escape, close box) or not shown at all.
struct LayoutCase {
  // The JSON sent as the buttons argument; null means the default layout.
  json buttons;
  // The buttons the request must hold; their ids are also what the test presses.
  std::vector<MessageButton> shown_buttons;
  std::vector<std::string> pressed_answers;  // one per button, in order
  // The answer when the dialog closes with no button, or with an id that is not in the layout.
  std::string dismissed;
};

// Designated initializers leave every other MessageButton field at its default.
MessageButton common(int id, CommonButton button) {
  return {.id = id, .common = button};
}
MessageButton custom(int id, std::string label) {
  return {.id = id, .label = std::move(label)};
}

// Common layouts use ids 1 Ok, 2 Cancel, 6 Yes and 7 No, and a dismissal answers "Cancel" even
// when no Cancel button is shown. Custom layouts answer the labels as given. A custom layout with
// a cancel slot answers that slot's label, the last one, on dismissal; for example,
// "Save"/"Discard" dismissed answers "Discard". OkCustom has no such slot and answers "Cancel".
TEST_F(DialogMessage, EachLayoutShowsItsButtonsAndAnswersWhatTheUserDid) {
  const std::vector<LayoutCase> cases = {
      {nullptr, {common(1, CommonButton::ok)}, {"Ok"}, "Cancel"},
      {"Ok", {common(1, CommonButton::ok)}, {"Ok"}, "Cancel"},
      {"OkCancel",
       {common(1, CommonButton::ok), common(2, CommonButton::cancel)},
       {"Ok", "Cancel"},
       "Cancel"},
      {"YesNo",
       {common(6, CommonButton::yes), common(7, CommonButton::no)},
       {"Yes", "No"},
       "Cancel"},
      {"YesNoCancel",
       {common(6, CommonButton::yes), common(7, CommonButton::no), common(2, CommonButton::cancel)},
       {"Yes", "No", "Cancel"},
       "Cancel"},
      {{{"Ok", nullptr}}, {common(1, CommonButton::ok)}, {"Ok"}, "Cancel"},
      {{{"OkCustom", "Got it"}}, {custom(1000, "Got it")}, {"Got it"}, "Cancel"},
      {{{"OkCancelCustom", {"Save", "Discard"}}},
       {custom(1000, "Save"), custom(1001, "Discard")},
       {"Save", "Discard"},
       "Discard"},
      {{{"YesNoCancelCustom", {"Keep", "Drop", "Later"}}},
       {custom(1004, "Keep"), custom(1008, "Drop"), custom(1001, "Later")},
       {"Keep", "Drop", "Later"},
       "Later"},
      // Labels are answered as they are, even when they read like another button's word.
      {{{"OkCancelCustom", {"Cancel", "Ok"}}},
       {custom(1000, "Cancel"), custom(1001, "Ok")},
       {"Cancel", "Ok"},
       "Ok"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.buttons.dump());
    const json args = {{"message", "m"}, {"buttons", c.buttons}};
    std::vector<std::shared_ptr<std::optional<ipc::CommandAnswer>>> answers;
    // Opens one dialog per button plus two more: one closed with no id, and one finished with an
    // unknown id. Each call opens its own dialog, so each outcome is checked on a separate answer.
    for (std::size_t i = 0; i < c.shown_buttons.size() + 2; ++i)
      answers.push_back(dialog_.call("message", args));
    // Dialogs pile up across cases, so this is the index of this case's first dialog. For example,
    // the first Ok case makes 3 dialogs when 0 exist, which gives 3 - 3 = 0.
    const std::size_t first = dialog_.dialogs.messages.size() - answers.size();
    EXPECT_EQ(dialog_.dialogs.messages[first].request.buttons, c.shown_buttons);

    for (std::size_t i = 0; i < c.shown_buttons.size(); ++i) {
      // Dialog i is pressed with button i's id, so answers[i] pairs with pressed_answers[i].
      dialog_.dialogs.messages[first + i].done(c.shown_buttons[i].id);
      EXPECT_EQ(shown(answers[i]), "ok " + json(c.pressed_answers[i]).dump());
    }
    // Closed without a button, and an id that is no button of the layout.
    dialog_.dialogs.messages[first + c.shown_buttons.size()].done(std::nullopt);
    dialog_.dialogs.messages[first + c.shown_buttons.size() + 1].done(1234);
    EXPECT_EQ(shown(answers[c.shown_buttons.size()]), "ok " + json(c.dismissed).dump());
    EXPECT_EQ(shown(answers[c.shown_buttons.size() + 1]), "ok " + json(c.dismissed).dump());
  }
}

// Every failure names the buttons argument. Layout names are case-sensitive. A custom layout given
// as a bare string lacks its labels. OkCancelCustom needs exactly two labels, and the labels must
// be strings. The map form takes exactly one key, and numbers or arrays are neither a string nor a
// map.
TEST_F(DialogMessage, MalformedLayoutsAreArgumentFailures) {
  const std::string prefix = "error invalid args `buttons` for command `message`: ";
  const std::string names =
      "`Ok`, `OkCancel`, `YesNo`, `YesNoCancel`, `OkCustom`, `OkCancelCustom`, "
      "`YesNoCancelCustom`";
  const std::vector<std::pair<json, std::string>> cases = {
      {"okcancel", "unknown variant `okcancel`, expected one of " + names},
      {"", "unknown variant ``, expected one of " + names},
      {{{"Maybe", "x"}}, "unknown variant `Maybe`, expected one of " + names},
      {"OkCustom", "invalid type: unit variant, expected newtype variant"},
      {"OkCancelCustom", "invalid type: unit variant, expected tuple variant"},
      {{{"OkCancelCustom", {"Save"}}},
       "invalid length 1, expected tuple variant ButtonLayout::OkCancelCustom with 2 elements"},
      {{{"OkCancelCustom", {"a", "b", "c"}}}, "invalid length 3, expected fewer elements in array"},
      {{{"OkCancelCustom", json::array()}},
       "invalid type: unit value, expected tuple variant ButtonLayout::OkCancelCustom"},
      {{{"OkCancelCustom", "Save"}}, R"(invalid type: string "Save", expected tuple variant)"},
      {{{"YesNoCancelCustom", {"a", "b", 5}}}, "invalid type: integer `5`, expected a string"},
      {{{"OkCustom", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"OkCustom", {"a"}}}, "invalid type: sequence, expected a string"},
      {{{"Ok", 1}}, "invalid type: integer `1`, expected unit"},
      {{{"Ok", nullptr}, {"OkCancel", nullptr}},
       "invalid value: map, expected map with a single key"},
      {json::object(), "invalid value: map, expected map with a single key"},
      {5, "invalid type: integer `5`, expected string or map"},
      {json::array({"Ok"}), "invalid type: sequence, expected string or map"},
  };
  for (const auto& [buttons, detail] : cases) {
    EXPECT_EQ(dialog_.refused("message", {{"message", "m"}, {"buttons", buttons}}), prefix + detail)
        << buttons.dump();
  }
}

// The fake window is labelled "other", so no window matches the caller. The dialog still opens,
// but with a null owner instead of being refused.
TEST_F(DialogMessage, AWindowThatCannotBeFoundLeavesTheDialogWithoutOwner) {
  DialogCall elsewhere;
  elsewhere.windows.window = fakes::FakeWindowing::Window("other");
  elsewhere.call("message", {{"message", "m"}});
  ASSERT_EQ(elsewhere.dialogs.messages.size(), 1u);
  EXPECT_EQ(elsewhere.dialogs.messages[0].owner, nullptr);
}

// Throwing away the kept dialog, and with it its completion, without calling done still answers
// the call with an error, so the pending call is not left unanswered.
TEST_F(DialogMessage, ADialogDroppedWithoutCompletionStillAnswersTheCall) {
  auto answer = dialog_.call("message", {{"message", "m"}});
  dialog_.dialogs.messages.clear();  // the dialog layer went away with the completion
  EXPECT_EQ(shown(answer), "error command message ended without an answer");
}

}  // namespace
}  // namespace orvel::sets::dialog
