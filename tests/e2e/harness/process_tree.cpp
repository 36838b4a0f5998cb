/*
 * Finds the processes below a root whose command line contains a text, by reading /proc. It first
 * maps every process to its parent from its stat file, then walks each process's ancestry up
 * towards the root.
 */
#include "harness/process_tree.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace orvel::e2e {
namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<pid_t> engine_processes_of(pid_t root, std::string_view program) {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    // Only all-digit entries are processes; entries such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid ...": the command may hold spaces and brackets; the last ')' ends it.
    const std::string stat = file_text(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    pid_t parent = 0;
    char state = 0;
    // For example, "812 (a b) S 790 ..." yields state 'S' and parent 790. A process that exited
    // meanwhile reads as empty and fails the checks above.
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    parents[std::stoi(name)] = parent;
  }
  std::vector<pid_t> found;
  for (const auto& [pid, parent] : parents) {
    bool below = false;
    // The walk stops at pid 1, or at 0, which also stands for an ancestor missing from the map. It
    // starts at the parent, so `root` itself is never found.
    for (pid_t up = parent; up > 1 && !below; up = parents.contains(up) ? parents[up] : 0)
      below = up == root;
    if (below &&
        file_text("/proc/" + std::to_string(pid) + "/cmdline").find(program) != std::string::npos)
      found.push_back(pid);
  }
  return found;
}

}  // namespace orvel::e2e
