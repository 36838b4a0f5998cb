/*
 * Runs the drag helper program as a child process. drag_files_to runs it once and waits for it to
 * finish. HeldDrag starts it with --hold and talks to it over two pipes: it reads "holding\n" from
 * the helper's stdout, then writes "release\n" to its stdin and reaps it.
 */
#include "harness/drag_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

// The helper inherits the test process's environment as it is.
extern char** environ;

namespace orvel::e2e {
namespace {

// The helper started with `args` after its path; -1 when it cannot start.
pid_t spawn_helper(std::vector<std::string> args, const posix_spawn_file_actions_t* actions) {
  // The resulting argv is the helper path, then x, y and the paths, with --hold placed before x
  // for a held drag.
  args.insert(args.begin(), ORVEL_E2E_DRAG_SOURCE);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int exit_status(pid_t pid) {
  int status = 0;
  // Both a failed waitpid and a death by signal give -1, so a caller cannot tell them apart from
  // the result.
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> helper_args(int x, int y, const std::vector<std::string>& paths) {
  std::vector<std::string> args = {std::to_string(x), std::to_string(y)};
  args.insert(args.end(), paths.begin(), paths.end());
  return args;
}

}  // namespace

int drag_files_to(int x, int y, const std::vector<std::string>& paths) {
  const pid_t pid = spawn_helper(helper_args(x, y, paths), nullptr);
  return pid < 0 ? -1 : exit_status(pid);
}

HeldDrag::HeldDrag(int x, int y, const std::vector<std::string>& paths) {
  int to[2];
  int from[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the helper; the dup2'd copies on 0 and 1 do not
  // carry the flag. If this fails, pid_ stays -1, so holding returns false and release returns -1.
  if (pipe2(to, O_CLOEXEC) != 0) return;
  if (pipe2(from, O_CLOEXEC) != 0) {
    close(to[0]);
    close(to[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper's stdin becomes the read end of `to`, and its stdout becomes the write end of
  // `from`.
  posix_spawn_file_actions_adddup2(&actions, to[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from[1], 1);
  auto args = helper_args(x, y, paths);
  args.insert(args.begin(), "--hold");
  pid_ = spawn_helper(std::move(args), &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the helper's ends so that a read on from_helper_ returns 0 once the helper
  // exits and no other writer remains.
  close(to[0]);
  close(from[1]);
  to_helper_ = to[1];
  from_helper_ = from[0];
}

HeldDrag::~HeldDrag() {
  // A drag that was never released is killed and reaped here; release sets pid_ to -1, so this
  // runs only when release did not finish.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    (void)exit_status(pid_);
  }
  if (to_helper_ >= 0) close(to_helper_);
  if (from_helper_ >= 0) close(from_helper_);
}

bool HeldDrag::holding(std::chrono::milliseconds timeout) {
  if (pid_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string said;
  // Output is collected across reads because the line may arrive split over several chunks.
  while (said.find("holding\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{.fd = from_helper_, .events = POLLIN, .revents = 0};
    // The remaining time is recomputed on each pass, and a poll timeout or error ends the wait
    // with false.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[64];
    const ssize_t n = read(from_helper_, buffer, sizeof buffer);
    if (n <= 0) return false;  // the helper ended
    said.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

int HeldDrag::release() {
  if (pid_ < 0) return -1;
  constexpr std::string_view kLine = "release\n";
  // A short or failed write returns -1 and leaves pid_ set, so the destructor still kills the
  // helper.
  if (write(to_helper_, kLine.data(), kLine.size()) != static_cast<ssize_t>(kLine.size())) {
    return -1;
  }
  const int status = exit_status(pid_);
  // The helper is already reaped, so clearing pid_ stops the destructor from signalling a pid that
  // may since have been reused.
  pid_ = -1;
  return status;
}

}  // namespace orvel::e2e
