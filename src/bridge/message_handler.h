#pragma once

#include <string_view>

#include "bridge/ipc_scheme.h"
#include "channels/channel.h"

namespace orvel::bridge {

// Serves the texts that pages post through `window.ipc.postMessage`, once their bridge requests
// have failed. A text that is not a fallback message gets a "console.error" script in the page and
// nothing else; a message becomes a call on the same acceptance path as a bridge request (invoke
// key first), answered by scripts.
class FallbackMessageHandler {
 public:
  FallbackMessageHandler(const AcceptancePath& acceptance, FindCaller find_caller,
                         channels::ChannelServices services);

  // On the main thread: the web view's label, the URL of the document that posted the text (as the
  // engine knows it, never as the page states it) and its origin, and the text. A web view that is
  // gone drops the message; so does a document URL that is not an absolute URL.
  void operator()(std::string_view webview_label, std::string_view document_url,
                  std::string_view document_origin, std::string_view text) const;

 private:
  const AcceptancePath& acceptance_;
  FindCaller find_caller_;
  channels::ChannelServices services_;
};

}  // namespace orvel::bridge
