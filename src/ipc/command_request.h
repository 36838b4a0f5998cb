#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/answer.h"
#include "ipc/documents.h"
#include "support/url.h"

namespace orvel::ipc {

// The arguments of a call: a JSON value, or the raw bytes of the request body.
using Payload = std::variant<nlohmann::json, Bytes>;

// Request headers: names compared without regard to letter case, several values per name possible,
// kept in arrival order.
class Headers {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  Headers() = default;
  explicit Headers(Entries entries) : entries_(std::move(entries)) {}

  void add(std::string name, std::string value) {
    entries_.emplace_back(std::move(name), std::move(value));
  }
  // The first value of `name`, or nullptr.
  [[nodiscard]] const std::string* first(std::string_view name) const;
  [[nodiscard]] const Entries& entries() const { return entries_; }

 private:
  Entries entries_;
};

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
