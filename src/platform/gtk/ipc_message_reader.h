#pragma once

#include <glib.h>

#include <optional>
#include <string_view>

#include "platform/windowing.h"

// The shell's reading of the messages the web-process module sends (web_extension/): what a web
// process may send is anything at all, so a message is taken only in its exact form and with a
// token the module could have made. GLib alone, so that the fuzz build reads them too.
namespace orvel::platform::gtk {

// What the module sends as a token: nothing else is ever written into a script.
[[nodiscard]] bool is_document_token(std::string_view text);

// The document a message of `name` and `parameters` names as started, or nothing when the message
// is another or not in its form.
[[nodiscard]] std::optional<PageDocument> read_document_message(std::string_view name,
                                                                GVariant* parameters);

// A text a document posted through `window.ipc`. `url` and `text` point into the message's
// parameters, and live as long as they do.
struct PostedText {
  PageDocument sender;
  std::string_view url;
  std::string_view text;  // any bytes: it may hold U+0000
};

// A message read as a posted text: `ours` when its name is the module's, with the text only when
// it is in its form and names a token (one that is not is dropped).
struct PostedTextMessage {
  bool ours = false;
  std::optional<PostedText> posted;
};
[[nodiscard]] PostedTextMessage read_posted_text_message(std::string_view name,
                                                         GVariant* parameters);

}  // namespace orvel::platform::gtk
