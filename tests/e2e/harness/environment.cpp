/*
 * Converts between the process's environ array and a name-to-value map, in both directions, so a
 * spawn can be given an edited environment.
 */
#include "harness/environment.h"

extern char** environ;

namespace orvel::e2e {

std::map<std::string, std::string> current_environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    // The split is at the first '=', so values may contain '='. Entries without '=' are skipped,
    // and a repeated name keeps its last value.
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

EnvironmentBlock::EnvironmentBlock(const std::map<std::string, std::string>& variables) {
  for (const auto& [name, value] : variables) entries_.push_back(name + "=" + value);
  // The pointers are taken only after every string has been added, since growing entries_ may move
  // the strings and leave earlier pointers dangling.
  for (auto& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

}  // namespace orvel::e2e
