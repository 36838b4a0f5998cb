#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace orvel::e2e {

// The engine's processes running `program` (e.g. "WebKitNetworkProcess") among the descendants of
// `root`.
[[nodiscard]] std::vector<pid_t> engine_processes_of(pid_t root, std::string_view program);

// The engine's web processes among the descendants of `root`.
[[nodiscard]] inline std::vector<pid_t> web_processes_of(pid_t root) {
  return engine_processes_of(root, "WebKitWebProcess");
}

}  // namespace orvel::e2e
