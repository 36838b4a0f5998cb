/*
 * Tests the event set's four commands through run_set_command, with an Events bus built on fake
 * webviews and provided as a service. call() runs one command as a fixed main caller. describe()
 * reduces the answer to its JSON text or to "failure " plus the message. webviews.take() hands
 * back the scripts sent to web views, which the tests compare with delivery_script output.
 */
#include "sets/event/event_set.h"

#include <gtest/gtest.h>

#include "event_bus/events.h"
#include "fakes/fake_webviews.h"
#include "fakes/run_set_command.h"

namespace orvel::sets::event {
namespace {

using nlohmann::json;

std::string describe(const std::optional<ipc::CommandAnswer>& answer) {
  if (!answer) return "no answer";
  if (const auto* ok = std::get_if<ipc::JsonAnswer>(&*answer)) return ok->text;
  return "failure " + std::get<ipc::FailureAnswer>(*answer).value.get<std::string>();
}

struct EventSetFixture : ::testing::Test {
  fakes::FakeWebviews webviews;
  ipc::Documents documents;
  event_bus::Events events{webviews, webviews, documents};
  ipc::Services services;
  ipc::ServiceSet set = event_set();

  // Provided in the constructor, so every call finds the bus among the services.
  EventSetFixture() { services.provide<event_bus::Events>(&events); }
  std::string call(const std::string& command, json payload) {
    // Every command in these tests comes from the same caller, labelled main.
    auto caller = std::make_shared<ipc::Caller>(ipc::Caller{"main", "main", nullptr, nullptr});
    return describe(fakes::run_set_command(set, command, std::move(payload), services, caller));
  }
};

TEST_F(EventSetFixture, FourAsynchronousCommands) {
  for (const char* name : {"listen", "unlisten", "emit", "emit_to"})
    EXPECT_EQ(set.commands.at(name).execution, ipc::Execution::async) << name;
  EXPECT_EQ(set.commands.size(), 4u);
  EXPECT_TRUE(set.page_script.has_value());
}

// The two listens get ids 0 and 1, and the first take() discards what they sent. One emit then
// delivers a single script that lists both ids. Unlistening an unknown id such as 4000 still
// answers null. After id 0 is removed, emit_to App reaches only id 1, with payload [1,2].
TEST_F(EventSetFixture, ListenAnswersTheIdAndEmitsReachTheListener) {
  const json any = {{"kind", "Any"}};
  EXPECT_EQ(call("listen", {{"event", "e"}, {"target", any}, {"handler", 7}}), "0");
  EXPECT_EQ(call("listen", {{"event", "e"}, {"target", any}, {"handler", 7}}), "1");
  webviews.take();
  EXPECT_EQ(call("emit", {{"event", "e"}}), "null");
  EXPECT_EQ(webviews.take().at(0).second,
            event_bus::delivery_script("e", "null", std::vector<event_bus::EventId>{0, 1}));
  EXPECT_EQ(call("unlisten", {{"event", "e"}, {"eventId", 0}}), "null");
  EXPECT_EQ(call("unlisten", {{"event", "e"}, {"eventId", 4000}}), "null");
  EXPECT_EQ(call("emit_to", {{"target", {{"kind", "App"}}}, {"event", "e"}, {"payload", {1, 2}}}),
            "null");
  EXPECT_EQ(webviews.take().at(0).second,
            event_bus::delivery_script("e", "[1,2]", std::vector<event_bus::EventId>{1}));
}

// Every failure names the argument and the command. Event names containing "." or a space break
// the naming rule. handler and eventId must be u32, so -1 and the string "1" are refused. emit_to
// reads target before event, so a missing target hides the bad event name.
TEST_F(EventSetFixture, ArgumentsAreReadInOrderAndFailuresWrapped) {
  const json any = {{"kind", "Any"}};
  const struct {
    std::string command;
    json payload;
    std::string answer;
  } cases[] = {
      {"listen",
       {{"event", "a.b"}, {"target", 1}},
       "failure invalid args `event` for command `listen`: Event name must include only "
       "alphanumeric characters, `-`, `/`, `:` and `_`."},
      {"listen",
       {{"event", "e"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
       "failure invalid args `target` for command `listen`: missing field `label`"},
      {"listen",
       {{"event", "e"}, {"target", any}, {"handler", -1}},
       "failure invalid args `handler` for command `listen`: invalid value: integer `-1`, "
       "expected u32"},
      {"unlisten",
       {{"event", "e"}, {"eventId", "1"}},
       "failure invalid args `eventId` for command `unlisten`: invalid type: string \"1\", "
       "expected u32"},
      {"emit",
       {{"event", 3}},
       "failure invalid args `event` for command `emit`: invalid type: integer `3`, expected a "
       "string"},
      {"emit_to",  // the target is read before the event
       {{"event", "a b"}},
       "failure invalid args `target` for command `emit_to`: command emit_to missing required "
       "key target"},
      {"emit_to",
       {{"target", any}, {"event", "a b"}},
       "failure invalid args `event` for command `emit_to`: Event name must include only "
       "alphanumeric characters, `-`, `/`, `:` and `_`."},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.payload), c.answer) << c.payload.dump();
}

// refuse_after(0) makes the first script hand-over fail. listen therefore answers a runtime error
// instead of an id.
TEST_F(EventSetFixture, AScriptThatCannotBeHandedOverIsARuntimeError) {
  webviews.refuse_after(0);
  EXPECT_EQ(call("listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}),
            "failure runtime error: failed to send message to the webview");
}

}  // namespace
}  // namespace orvel::sets::event
