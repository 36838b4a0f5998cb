#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/bridge_calls.h"
#include "bridge/origin_cache.h"
#include "bridge/wrong_key_report.h"
#include "ipc/command.h"
#include "ipc/command_request.h"
#include "platform/windowing.h"
#include "support/result.h"

// The local bridge scheme: every command call of the page is one POST request to it, and the
// command's answer is that request's response.
namespace orvel::bridge {

// Arrays and objects in a JSON body nest at most this deep.
inline constexpr std::size_t kJsonBodyDepthLimit = 127;

// Reads a bridge request into a command call, or gives the failure text that is answered with
// status 500. Headers are read in a fixed order, so the first problem is the one reported. The
// "Origin" text is parsed through `origins` when given.
[[nodiscard]] support::Result<ipc::CommandRequest> read_command_request(
    platform::SchemeRequest request, OriginCache* origins = nullptr);

// The HTTP form of a command's answer: status 200 with "Wevra-Response" "ok" or "error". Raw bytes
// become the body as they are, without a copy.
[[nodiscard]] platform::SchemeResponse answer_response(ipc::CommandAnswer answer);

// The same for an answer kept for a resend: raw bytes are shared with the record, not copied.
[[nodiscard]] platform::SchemeResponse answer_response(const KeptAnswer& answer);

// Adds the cross-origin headers that every response of the scheme carries.
[[nodiscard]] platform::SchemeResponse with_cors(platform::SchemeResponse response);

// Where accepted calls go: (caller, request, responder). The invoke key has matched.
using ExecuteCommand =
    std::function<void(std::shared_ptr<ipc::Caller>, ipc::CommandRequest, ipc::Responder)>;
// The web view a request came from, and the document that sent it (docs/decisions.md, "Which
// document made a call").
struct CallingWebview {
  std::shared_ptr<ipc::Caller> caller;  // null when the web view is not (or no longer) known
  ipc::DocumentNumber document = 0;
};
// Finds the calling web view by label, and its document that sent a request of the given origin,
// on the main thread.
using FindCaller = std::function<CallingWebview(std::string_view label, std::string_view origin)>;

// Compares the invoke key first and passes only matching calls on. A call with a wrong key gets no
// answer at all (its responder is dropped: a bridge request then ends as a failed load, a message
// gets nothing), and goes to the wrong-key report (standard error), which never shows the
// process's key.
class AcceptancePath {
 public:
  AcceptancePath(std::string invoke_key, ExecuteCommand execute,
                 WrongKeyReport& wrong_keys = process_wrong_key_report());
  // Whether `key` is the process's invoke key (compared in constant time).
  [[nodiscard]] bool key_matches(std::string_view key) const;
  void accept(std::shared_ptr<ipc::Caller> caller, ipc::CommandRequest request,
              ipc::Responder responder) const;

 private:
  std::string invoke_key_;
  ExecuteCommand execute_;
  WrongKeyReport& wrong_keys_;
};

// Serves the "ipc" scheme of every web view.
class IpcSchemeHandler {
 public:
  // Every call of the right key that reaches the shell is kept in `bridge_calls` while it runs and
  // for a while after, so that the page's resend of it as a message gets its answer and does not
  // run it again.
  IpcSchemeHandler(const AcceptancePath& acceptance, FindCaller find_caller,
                   BridgeCalls& bridge_calls);
  void operator()(std::string_view webview_label, platform::SchemeRequest request,
                  platform::SchemeResponder responder) const;

 private:
  const AcceptancePath& acceptance_;
  FindCaller find_caller_;
  BridgeCalls& bridge_calls_;
  std::shared_ptr<OriginCache> origins_ = std::make_shared<OriginCache>();  // copies share it
};

}  // namespace orvel::bridge
