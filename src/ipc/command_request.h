#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "ipc/answer.h"
#include "ipc/documents.h"
#include "ipc/headers.h"
#include "support/url.h"

namespace orvel::ipc {

// The arguments of a call: a JSON value, or the raw bytes of the request body.
using Payload = std::variant<nlohmann::json, Bytes>;

// One call as it enters the acceptance path.
struct CommandRequest {
  std::string command;  // the command key as sent, e.g. "plugin:fs|read_text_file"
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // The calling page's origin (a message's document address may stand for it); none when opaque:
  // a page of no origin, which no grant names.
  std::optional<support::Url> origin;
  Payload body;
  Headers headers;
  std::string invoke_key;
  // The calling document: the one the web view showed when the request reached the main thread.
  DocumentNumber document = 0;
};

}  // namespace orvel::ipc
