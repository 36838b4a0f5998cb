#pragma once

#include <string_view>

#include "bridge/bridge_calls.h"
#include "bridge/ipc_scheme.h"
#include "channels/channel.h"
#include "platform/windowing.h"

namespace orvel::bridge {

// Finds the calling web view by label, and which of its documents posted a message with the given
// document token, on the main thread.
using FindPoster = std::function<CallingWebview(std::string_view label, std::string_view token)>;

// Serves the texts that pages post through `window.ipc.postMessage`, once their bridge requests
// have failed. A text that is not a fallback message gets a "console.error" script in the page and
// nothing else; a message becomes a call on the same acceptance path as a bridge request (invoke
// key first), answered by scripts. A call that already reached the shell over the bridge (a failed
// request that the page sends again) gets that call's answer instead of running twice.
class FallbackMessageHandler {
 public:
  FallbackMessageHandler(const AcceptancePath& acceptance, FindPoster find_poster,
                         BridgeCalls& bridge_calls, channels::ChannelServices services);

  // On the main thread: the web view's label, the document that posted the text (as the web view's
  // layer knows it, never as the page states it), the address it was loaded at, and the text. A web
  // view that is gone, or a document it cannot place, drops the message.
  void operator()(std::string_view webview_label, const platform::PageDocument& sender,
                  std::string_view document_url, std::string_view text) const;

 private:
  const AcceptancePath& acceptance_;
  FindPoster find_poster_;
  BridgeCalls& bridge_calls_;
  channels::ChannelServices services_;
};

// The origin a message's call is judged by: the document's address when it has the document's own
// origin (a page of the front end: the address, as a bridge request names its origin), else the
// origin itself (a "blob:" document); none for an opaque origin, whatever the address.
[[nodiscard]] std::optional<support::Url> message_origin(const platform::PageDocument& sender,
                                                         std::string_view document_url);

}  // namespace orvel::bridge
