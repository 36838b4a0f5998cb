#include "harness/drag_files.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace orvel::e2e {

int drag_files_to(int x, int y, const std::vector<std::string>& paths) {
  std::vector<std::string> args = {ORVEL_E2E_DRAG_SOURCE, std::to_string(x), std::to_string(y)};
  args.insert(args.end(), paths.begin(), paths.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orvel::e2e
