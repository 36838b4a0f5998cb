#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace orvel::tests {

// CI sets CI=true, and its machine is made to have every tool the tests use.
[[nodiscard]] inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

}  // namespace orvel::tests

// Ends a test that cannot run here for lack of `what`: a failure under CI, where the tool must be
// installed, so that a missing install step never passes as a skipped test; a skip elsewhere.
#define ORVEL_MISSING_TOOL(what)                                               \
  do {                                                                         \
    if (::orvel::tests::in_ci()) {                                             \
      FAIL() << (what) << " is missing, and CI installs it (scripts/deps.sh)"; \
    }                                                                          \
    GTEST_SKIP() << (what) << " is missing";                                   \
  } while (false)
