// The message road's run-once decision: calls reach the shell over the bridge (with the right key
// or not) and as messages (right or wrong key, from either document, with any identifiers), in any
// order. A message of the right key that repeats a call the bridge received with the right key
// never runs, and gets that call's answer or the refusal; every other message of the right key runs
// once; no wrong-key call ever runs or is answered.

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "bridge/message_handler.h"
#include "channels/channel_data_queue.h"
#include "fakes/fake_webview_scripts.h"
#include "fuzz_support.h"

namespace {

using orvel::bridge::AcceptancePath;
using orvel::bridge::BridgeCalls;
using orvel::bridge::CallingWebview;
using orvel::bridge::FallbackMessageHandler;
using orvel::bridge::WrongKeyReport;

constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kAddress = "https://app.example/dashboard/";
const orvel::platform::PageDocument kDocuments[] = {{"first", "https://app.example"},
                                                    {"second", "https://app.example"}};

std::string message(std::string_view key, std::uint32_t callback, std::uint32_t error) {
  return R"({"cmd":"plugin:app|version","callback":)" + std::to_string(callback) + R"(,"error":)" +
         std::to_string(error) + R"(,"payload":{},"__WEVRA_INVOKE_KEY__":")" + std::string(key) +
         "\"}";
}

// An answer that tells every call apart.
std::uint64_t tag(orvel::ipc::DocumentNumber document, std::uint32_t callback,
                  std::uint32_t error) {
  return document * 1000 + callback * 10 + error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Call = std::tuple<orvel::ipc::DocumentNumber, std::uint32_t, std::uint32_t>;
  std::map<Call, int> runs;
  WrongKeyReport wrong_keys{[] { return WrongKeyReport::Clock::now(); }, [](std::string_view) {},
                            [](WrongKeyReport::Clock::time_point) {}};
  const AcceptancePath acceptance(
      std::string(kKey),
      [&runs](std::shared_ptr<orvel::ipc::Caller>, orvel::ipc::CommandRequest request,
              orvel::ipc::Responder responder) {
        ++runs[{request.document, request.callback, request.error}];
        responder.respond(
            orvel::ipc::answer_json(tag(request.document, request.callback, request.error)));
      },
      wrong_keys);
  orvel::ipc::Documents documents;
  documents.end_current("main");
  documents.identify("main", kDocuments[0].token, kDocuments[0].origin);
  documents.end_current("main");
  documents.identify("main", kDocuments[1].token, kDocuments[1].origin);
  std::atomic<std::uint32_t> ids{0};
  orvel::channels::ChannelDataQueue queue{documents, ids};
  orvel::fakes::FakeWebviewScripts scripts;
  BridgeCalls bridge_calls;
  const FallbackMessageHandler handler(
      acceptance,
      [&documents](std::string_view label, std::string_view token) {
        return CallingWebview{std::make_shared<orvel::ipc::Caller>(
                                  orvel::ipc::Caller{"main", "main", nullptr, nullptr}),
                              documents.poster(label, token)};
      },
      bridge_calls, orvel::channels::ChannelServices{scripts, queue, documents});

  std::set<Call> received;  // over the bridge, with the key
  std::map<Call, int> bridge_runs;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const bool bridge = data[i] & 1;
    const bool right_key = data[i] & 2;
    const std::size_t document = (data[i] >> 2) & 1;
    const std::uint32_t callback = data[i + 1] & 7;
    const std::uint32_t error = (data[i + 1] >> 3) & 3;
    const Call call{document + 1, callback, error};
    if (bridge) {
      // As the scheme handler does: only calls of the right key are recorded, then accepted.
      if (!right_key) continue;
      received.insert(call);
      ++bridge_runs[call];
      bridge_calls.track({"main", document + 1, callback, error}, {})
          .respond(orvel::ipc::answer_json(tag(document + 1, callback, error)));
      continue;
    }
    const std::size_t scripts_before = scripts.scripts().size();
    const int runs_before = runs[call];
    handler("main", kDocuments[document], kAddress,
            message(right_key ? kKey : "wrong", callback, error));
    const bool ran = runs[call] == runs_before + 1;
    orvel::fuzz::check(right_key == (scripts.scripts().size() == scripts_before + 1),
                       "a message of the right key is answered once, a wrong one never");
    orvel::fuzz::check(ran == (right_key && !received.contains(call)),
                       "a message ran although the bridge had received its call, or did not run");
    if (right_key && received.contains(call)) {
      const std::string expected = "window.__WEVRA_INTERNALS__.runCallback(" +
                                   std::to_string(callback) + ", " +
                                   std::to_string(tag(document + 1, callback, error)) + ")";
      orvel::fuzz::check(scripts.scripts().back() == expected, "a resend got another answer",
                         scripts.scripts().back());
    }
  }
  return 0;
}
