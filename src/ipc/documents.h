#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "support/mutex.h"

namespace orvel::ipc {

// Which top-level document of a web view: 0 until its first document, then one more each time its
// document ends (a new one is committed, its web process ends, or the web view closes). Never
// reused.
using DocumentNumber = std::uint64_t;

// The answer to a call whose document has ended: one that reached the shell after the end was not
// started, a dialog open at the end was closed with nothing chosen.
inline constexpr std::string_view kDocumentEnded =
    "the document that made the call has ended; the call had no effect";

// A request that no document of the web view can be told to have made: nothing is made for it.
inline constexpr DocumentNumber kNoDocument = std::numeric_limits<DocumentNumber>::max();

// The document that something was made for: a script, a channel, a queued channel message, a
// listener record. Only that document may receive it.
struct Document {
  std::string webview_label;
  DocumentNumber number = 0;
  friend bool operator==(const Document&, const Document&) = default;
};

// A web view's current document: its number and, once the web view's layer has named it, its token
// (which names this document and no other) and its origin as the page's own scripts read
// `self.origin` ("null" when opaque). Token and origin are empty while the document is not known:
// between a commit and the layer's notice, after a web process ended, before the first document.
struct ShownDocument {
  DocumentNumber number = 0;
  std::string token;
  std::string origin;
  [[nodiscard]] bool known() const { return !token.empty(); }
};

// The current document of each web view: the one place that owns it, readable from any thread.
// Only the window shell changes it, on the main thread: when a document ends and when the layer
// names the one that follows.
class Documents {
 public:
  static constexpr std::string_view kServiceName = "documents";
  // How many ended documents of a web view are still recognised by their tokens.
  static constexpr std::size_t kEndedKept = 16;

  [[nodiscard]] ShownDocument shown(std::string_view webview_label) const;
  [[nodiscard]] DocumentNumber current(std::string_view webview_label) const;
  [[nodiscard]] Document current_document(std::string_view webview_label) const {
    return {std::string(webview_label), current(webview_label)};
  }
  // The document that sent a bridge request of `sender_origin` (the engine's "Origin" header) which
  // reaches the main thread now: the current one when it is known and of that origin. Otherwise an
  // earlier one: the document before it, whose web process sent the request before it learnt of
  // the new document (after a move to another process), or `kNoDocument` when there was none.
  [[nodiscard]] DocumentNumber sender(std::string_view webview_label,
                                      std::string_view sender_origin) const;
  // The document that posted a message with `token`: the current one, or one of the last ended ones
  // that the token names, or `kNoDocument` for a token of no known document.
  [[nodiscard]] DocumentNumber poster(std::string_view webview_label, std::string_view token) const;
  // Whether `document` is still the one its web view shows.
  [[nodiscard]] bool is_current(const Document& document) const {
    return current(document.webview_label) == document.number;
  }
  // The web view's current document has ended: from now on it is an earlier one, and the next one
  // is not known until `identify` names it. Gives the next number.
  DocumentNumber end_current(std::string_view webview_label);
  // The layer has named the web view's current document.
  void identify(std::string_view webview_label, std::string token, std::string origin);

 private:
  struct WebviewDocuments {
    ShownDocument shown;
    std::deque<std::pair<std::string, DocumentNumber>> ended;  // (token, number), newest last
  };

  mutable support::Mutex mutex_;  // a leaf: nothing else is locked while it is held
  // Kept after a web view closes.
  std::map<std::string, WebviewDocuments, std::less<>> webviews_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::ipc
