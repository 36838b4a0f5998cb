/*
 * Finds a header's first value by a linear, ASCII case-insensitive scan in arrival order.
 */
#include "ipc/headers.h"

#include "support/ascii.h"

namespace orvel::ipc {

const std::string* Headers::first(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (support::equal_ignoring_ascii_case(key, name)) return &value;
  }
  return nullptr;
}

}  // namespace orvel::ipc
