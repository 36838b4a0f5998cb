/*
 * Checks the Dispatcher: the order and words of its refusals (access check, unknown plugin or
 * command, ended document), how sync and async commands and their throws are answered, and that
 * each call gets exactly one answer under concurrent load. OriginClassifier's idea of a local
 * origin is checked on its own. DispatchTest builds one dispatcher over a single set "app", with
 * an access function that grants listed keys only to local calls from window "main", and a
 * four-thread pool. Its AnswerLog lets tests wait on answers that workers post.
 */
#include "ipc/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "fakes/signal.h"
#include "ipc/documents.h"

namespace orvel::ipc {

// Lets gtest print a CommandAnswer when an expectation fails: the JSON text, a byte count, or the
// failure value dumped.
void PrintTo(const CommandAnswer& answer, std::ostream* out) {
  if (const auto* json = std::get_if<JsonAnswer>(&answer)) *out << "json " << json->text;
  if (const auto* bytes = std::get_if<BytesAnswer>(&answer))
    *out << bytes->bytes.size() << " bytes";
  if (const auto* failure = std::get_if<FailureAnswer>(&answer))
    *out << "failure " << failure->value.dump();
}

namespace {

// Every address here is a literal that parses, so the Result is unwrapped directly.
support::Url url(std::string_view text) {
  return support::Url::parse(text).value();
}

// Records every answer by call.
struct AnswerLog {
  fakes::Signal signal;  // guards `answers`
  std::map<int, std::vector<CommandAnswer>> answers;

  // Each answer is appended under the signal's lock, which wakes any waiting test. A second answer
  // for the same call shows up as a second entry.
  Responder responder_for(int call) {
    return Responder([this, call](CommandAnswer answer) {
      signal.change([&] { answers[call].push_back(std::move(answer)); });
    });
  }
  // Copies one call's answers under the lock. operator[] adds an empty list for a call not yet
  // answered, so an async call may read as empty here.
  std::vector<CommandAnswer> of(int call) {
    return signal.read([&] { return answers[call]; });
  }
};

std::string failure_text(const CommandAnswer& answer) {
  const auto* failure = std::get_if<FailureAnswer>(&answer);
  return failure ? failure->value.get<std::string>() : "<not a failure>";
}

class DispatchTest : public ::testing::Test {
 protected:
  // Local means one of the two listed schemes or the app's own address. The access function
  // ignores its third argument and always gives false as the second field.
  DispatchTest()
      : dispatcher_(
            OriginClassifier({url("wevra://localhost"), url("ipc://localhost")},
                             url("https://app.orvel.fr/dashboard/")),
            // Granted: the listed keys, for local calls from the window "main".
            [](std::string_view key, std::string_view window, std::string_view,
               const CallOrigin& origin) {
              // tray|new and register_listener are granted but absent from the table below, so
              // their refusals come from the lookup after the access check.
              static const std::set<std::string_view> granted = {
                  "plugin:app|version",     "plugin:tray|new",  "plugin:app|register_listener",
                  "plugin:app|slow",        "plugin:app|drops", "plugin:app|throws",
                  "plugin:app|throws_other"};
              return AccessDecision{origin.local && window == "main" && granted.contains(key),
                                    false};
            },
            sets(), services_, pool_) {}

  // throws is sync and throws_other is async, so a throw is covered both on the calling thread and
  // on a worker.
  static std::vector<RegisteredSet> sets() {
    CommandTable app;
    app["version"] = {Execution::sync,
                      [](CommandContext&) { return std::optional(answer_json("1.0.0")); }};
    // Called with an empty payload, the required read throws on the worker, and that failure
    // becomes the call's answer.
    app["slow"] = {Execution::async, [](CommandContext& c) {
                     return std::optional(answer_json(c.args().required<std::uint32_t>("n")));
                   }};
    app["drops"] = {Execution::async, [](CommandContext& c) {
                      (void)c.take_responder();  // dropped unanswered
                      return std::optional<CommandAnswer>();
                    }};
    app["throws"] = {Execution::sync, [](CommandContext&) -> std::optional<CommandAnswer> {
                       throw std::runtime_error("boom");
                     }};
    // On a worker: what it throws must not leave the worker's thread.
    app["throws_other"] = {Execution::async,
                           [](CommandContext&) -> std::optional<CommandAnswer> { throw 42; }};
    return {{"app", std::move(app)}};
  }

  // The first Caller field is the web view, always "main"; `window` is what the access function
  // sees. Only refusals and sync commands are fully answered by the time execute returns, so async
  // callers must wait on log_.signal.
  std::vector<CommandAnswer> call(std::string key,
                                  std::string origin = "https://app.orvel.fr/dashboard/",
                                  std::string window = "main",
                                  Payload payload = nlohmann::json::object()) {
    auto caller = std::make_shared<Caller>(Caller{"main", window, nullptr, nullptr});
    CommandRequest request{
        .command = std::move(key), .origin = url(origin), .body = std::move(payload)};
    const int id = next_++;
    dispatcher_.execute(caller, std::move(request), log_.responder_for(id));
    return log_.of(id);
  }

  Services services_;
  support::ThreadPool pool_{4};
  Dispatcher dispatcher_;
  AnswerLog log_;
  int next_ = 0;
};

TEST_F(DispatchTest, RefusalsInTheirOrderAndWords) {
  struct Case {
    const char* key;
    const char* origin;
    const char* window;
    const char* answer;  // the failure text, or nullptr for the answer "1.0.0"
  };
  // A plain key like my_command is not in the granted set. From a local origin it still reaches
  // the lookup ("not found"); from a remote origin it is refused by ACL. A key with an extra |
  // segment is refused as a whole.
  for (const Case& c : {
           Case{"plugin:app|version", "https://app.orvel.fr/dashboard/", "main", nullptr},
           Case{"plugin:app|version", "wevra://localhost", "main", nullptr},
           Case{"plugin:app|version", "https://app.orvel.fr/dashboard/", "other",
                "Command plugin:app|version not allowed by ACL"},
           Case{"plugin:app|version", "https://evil.example/", "main",
                "Command plugin:app|version not allowed by ACL"},
           Case{"plugin:app|version|extra", "https://app.orvel.fr/", "main",
                "Command plugin:app|version|extra not allowed by ACL"},
           Case{"plugin:tray|new", "https://app.orvel.fr/", "main", "plugin tray not found"},
           Case{"plugin:app|register_listener", "https://app.orvel.fr/", "main",
                "Command register_listener not found"},
           Case{"plugin:__WEVRA_CHANNEL__|fetch", "https://evil.example/", "main",
                "plugin __WEVRA_CHANNEL__ not found"},  // never refused by the access check
           Case{"my_command", "https://app.orvel.fr/x", "main", "Command my_command not found"},
           Case{"my_command", "https://evil.example/", "main",
                "Command my_command not allowed by ACL"},
           Case{"plugin:app|throws", "https://app.orvel.fr/", "main", "boom"},
       }) {
    // Refusals and sync answers, including a thrown "boom", arrive before execute returns, so
    // exactly one answer is already logged.
    const auto answers = call(c.key, c.origin, c.window);
    ASSERT_EQ(answers.size(), 1u) << c.key;
    if (c.answer) {
      EXPECT_EQ(failure_text(answers[0]), c.answer) << c.key << " from " << c.origin;
    } else {
      EXPECT_EQ(answers[0], CommandAnswer(JsonAnswer{"\"1.0.0\""}))
          << c.key << " from " << c.origin;
    }
  }
}

// A call whose document is no longer its web view's current one starts nothing (a command that
// would run is counted), whatever it asks; the current document's calls run.
TEST_F(DispatchTest, ACallOfAnEndedDocumentIsNotStarted) {
  // Each end_current starts the next number: this makes document 1 current, names it, then makes
  // document 2 current but unnamed, so 0 and 1 have ended.
  Documents documents;
  // The dispatcher looks up Documents among the services, so it must be provided before any call.
  services_.provide<const Documents>(&documents);
  documents.end_current("main");
  documents.identify("main", "first", "https://app.orvel.fr");
  documents.end_current("main");  // the second document, not yet named
  std::atomic<int> runs = 0;
  CommandTable counted;
  counted["run"] = {Execution::sync, [&runs](CommandContext&) {
                      ++runs;
                      return std::optional(answer_json(1));
                    }};
  const Dispatcher dispatcher(
      OriginClassifier({}, url("https://app.orvel.fr/")),
      [](std::string_view, std::string_view, std::string_view, const CallOrigin&) {
        return AccessDecision{true, false};
      },
      {{"p", std::move(counted)}}, services_, pool_);
  const auto answer_of = [&](DocumentNumber document, std::string webview = "main") {
    std::optional<CommandAnswer> answer;
    dispatcher.execute(std::make_shared<Caller>(Caller{webview, "main", nullptr, nullptr}),
                       CommandRequest{.command = "plugin:p|run",
                                      .origin = url("https://app.orvel.fr/"),
                                      .body = nlohmann::json::object(),
                                      .document = document},
                       Responder([&answer](CommandAnswer a) { answer = std::move(a); }));
    return answer;
  };
  // Ended numbers 0 and 1 and kNoDocument are refused. Document 2 is refused too when it comes
  // from web view "other", because being current is tracked per web view.
  for (const DocumentNumber ended : {DocumentNumber{0}, DocumentNumber{1}, kNoDocument})
    EXPECT_EQ(answer_of(ended), answer_failure(std::string(kDocumentEnded))) << ended;
  EXPECT_EQ(answer_of(2, "other"), answer_failure(std::string(kDocumentEnded)));
  EXPECT_EQ(runs, 0);
  // Document 2 is current in "main" though not yet named, so its call runs.
  EXPECT_EQ(answer_of(2), answer_json(1));
  EXPECT_EQ(runs, 1);
}

// Scheme, host and port must match exactly. The host is compared case-insensitively, 443 counts as
// https's default, and path, query and fragment are ignored. Another scheme, an explicit other
// port, a host that contains or extends the app host, or a different host after userinfo each make
// an origin remote.
TEST(OriginClassifier, OnlyTheExactSchemeHostAndPortIsLocal) {
  const OriginClassifier origins({url("wevra://localhost"), url("ipc://localhost")},
                                 url("https://app.orvel.fr/dashboard/"));
  for (const char* local :
       {"https://app.orvel.fr", "https://app.orvel.fr:443/other?q#f", "https://APP.orvel.fr/",
        "wevra://localhost", "wevra://localhost/index.html", "ipc://localhost"}) {
    EXPECT_TRUE(origins.is_local(url(local))) << local;
  }
  for (const char* remote :
       {"http://app.orvel.fr", "https://app.orvel.fr:8443", "https://app.orvel.fr.evil.example",
        "https://evil.example/app.orvel.fr", "https://app.orvel.fr@evil.example",
        "https://xapp.orvel.fr", "http://wevra.localhost", "https://wevra.localhost",
        "wevra://localhost:8080", "wevra://localhost.evil", "http://localhost:5173", "file:///C:/x",
        "null://localhost"}) {
    EXPECT_FALSE(origins.is_local(url(remote))) << remote;
  }
}

TEST_F(DispatchTest, AWorkerAnswersWhatEverItsCommandThrows) {
  (void)call("plugin:app|throws_other");
  // The answer comes from a worker, so the test waits on the signal; the predicate reads answers
  // under the lock. A thrown int is answered with a fixed text.
  ASSERT_TRUE(log_.signal.wait([&] { return !log_.answers[0].empty(); }));
  const auto answers = log_.of(0);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(failure_text(answers[0]), "the command's answer could not be made");
}

// Four threads make 6000 calls with ids 0 to 5999. id % 5 picks version, slow, drops, throws or
// the unknown nope, and every seventh id sends an empty payload.
TEST_F(DispatchTest, EveryCallGetsExactlyOneAnswerUnderLoad) {
  constexpr int kThreads = 4;
  constexpr int kCallsPerThread = 1500;
  // Calls arrive from several threads at once; each kind of command answers in its own way.
  std::vector<std::thread> threads;
  std::atomic<int> ids{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        const int id = ids++;
        static const char* const kKeys[] = {"plugin:app|version", "plugin:app|slow",
                                            "plugin:app|drops", "plugin:app|throws",
                                            "plugin:app|nope"};
        auto caller = std::make_shared<Caller>(Caller{"main", "main", nullptr, nullptr});
        nlohmann::json args = {{"n", id}};
        if (id % 7 == 0) args = nlohmann::json::object();  // a missing argument fails from the task
        dispatcher_.execute(
            caller,
            CommandRequest{
                .command = kKeys[id % 5], .origin = url("https://app.orvel.fr/"), .body = args},
            log_.responder_for(id));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const int total = kThreads * kCallsPerThread;
  (void)log_.signal.wait([&] { return static_cast<int>(log_.answers.size()) == total; });
  const auto answers_by_call = log_.signal.read([&] { return log_.answers; });
  ASSERT_EQ(static_cast<int>(answers_by_call.size()), total);
  for (const auto& [id, answers] : answers_by_call) {
    ASSERT_EQ(answers.size(), 1u) << "call " << id;
    // Only slow's answer depends on the id. For id 6, 6 % 5 = 1 and 6 % 7 != 0, so it answers 6.
    // For id 21, 21 % 7 = 0, so it fails with the missing-key text, naming the command by its
    // short name.
    if (id % 5 == 1 && id % 7 != 0) {
      EXPECT_EQ(answers[0], CommandAnswer(answer_json(id)));
    }
    if (id % 5 == 1 && id % 7 == 0) {
      EXPECT_EQ(failure_text(answers[0]),
                "invalid args `n` for command `slow`: command slow missing required key n");
    }
    // The dispatcher answers for a command that let its responder go unanswered.
    if (id % 5 == 2) {
      EXPECT_EQ(failure_text(answers[0]), "command drops ended without an answer");
    }
  }
}

}  // namespace
}  // namespace orvel::ipc
