#pragma once

#include <sys/types.h>

#include <vector>

namespace orvel::e2e {

// The engine's web processes among the descendants of `root`.
[[nodiscard]] std::vector<pid_t> web_processes_of(pid_t root);

}  // namespace orvel::e2e
