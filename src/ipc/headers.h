#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel::ipc {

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

}  // namespace orvel::ipc
