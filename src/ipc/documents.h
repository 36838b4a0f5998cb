#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "support/mutex.h"

namespace orvel::ipc {

// Which top-level document of a web view: 0 until its first document, then one more each time its
// document ends (a new one is committed, its web process ends, or the web view closes). Never
// reused.
using DocumentNumber = std::uint64_t;

// The document that something was made for: a script, a channel, a queued channel message, a
// listener record. Only that document may receive it.
struct Document {
  std::string webview_label;
  DocumentNumber number = 0;
  friend bool operator==(const Document&, const Document&) = default;
};

// A web view's current document: its number, and its origin as the page's own scripts read it
// (`location.origin`); empty while it is not known.
struct ShownDocument {
  DocumentNumber number = 0;
  std::string origin;
};

// The current document of each web view: the one place that owns it, readable from any thread.
// Only the window shell moves it on, on the main thread, at the moment a document ends.
class Documents {
 public:
  static constexpr std::string_view kServiceName = "documents";

  [[nodiscard]] ShownDocument shown(std::string_view webview_label) const;
  [[nodiscard]] DocumentNumber current(std::string_view webview_label) const;
  [[nodiscard]] Document current_document(std::string_view webview_label) const {
    return {std::string(webview_label), current(webview_label)};
  }
  // The document that sent a request of `sender_origin` (as the engine serialises origins) which
  // reaches the main thread now: the current one, unless the current one's origin is known and is
  // another. Then it is an earlier one, whose web process sent the request before it learnt of the
  // new document (after a move to another process), and nothing is made for it.
  [[nodiscard]] DocumentNumber sender(std::string_view webview_label,
                                      std::string_view sender_origin) const;
  // Whether `document` is still the one its web view shows.
  [[nodiscard]] bool is_current(const Document& document) const {
    return current(document.webview_label) == document.number;
  }
  // The web view's current document has ended: from now on it is an earlier one. `next_origin` is
  // the origin of the document that replaces it, when one was committed. Gives the next number.
  DocumentNumber end_current(std::string_view webview_label, std::string_view next_origin = {});

 private:
  mutable support::Mutex mutex_;  // a leaf: nothing else is locked while it is held
  // Kept after a web view closes.
  std::map<std::string, ShownDocument, std::less<>> shown_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::ipc
