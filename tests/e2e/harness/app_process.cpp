/*
 * Starts a program under posix_spawn with its own temporary home and XDG folders, with its stderr
 * written to a file in that home and its stdout discarded. The test can then poll for its exit,
 * ask it to stop, and read its stderr. Once wait_exit has reaped the child, the status is cached
 * in status_, and terminate and the destructor check it so they never signal a reaped pid. The
 * destructor kills and reaps a child that still runs, then removes the whole home.
 */
#include "harness/app_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "harness/environment.h"

namespace orvel::e2e {

AppProcess::AppProcess(const Options& options) {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not a
  // string literal.
  char pattern[] = "/tmp/orvel-e2e-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
  home_ = pattern;
  for (const char* sub : {"data", "config", "cache", "runtime"}) {
    std::filesystem::create_directories(home_ / sub);
  }
  // XDG base directory rules expect the runtime folder to be usable by its owner alone, so its
  // mode is replaced with 0700.
  std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  stderr_path_ = home_ / "stderr.txt";

  // Order matters: the inherited environment, then the home overrides, then options.env, then
  // options.unset last, so a name in both env and unset ends up removed.
  std::map<std::string, std::string> env = current_environment();
  env["HOME"] = home_.string();
  env["XDG_DATA_HOME"] = (home_ / "data").string();
  env["XDG_CONFIG_HOME"] = (home_ / "config").string();
  env["XDG_CACHE_HOME"] = (home_ / "cache").string();
  env["XDG_RUNTIME_DIR"] = (home_ / "runtime").string();
  env["ORVEL_E2E_FRONTEND_URL"] = options.frontend_url;
  // Software rendering keeps the engine quiet and steady under Xvfb.
  env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1";
  env["LIBGL_ALWAYS_SOFTWARE"] = "1";
  // Without this variable the child cannot pick up a Wayland session that the test runner happens
  // to have.
  env.erase("WAYLAND_DISPLAY");
  for (const auto& [name, value] : options.env) env[name] = value;
  for (const auto& name : options.unset) env.erase(name);

  // envp holds the strings that the environment pointers refer to, so it must stay alive until
  // posix_spawn has returned.
  EnvironmentBlock envp(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens the file itself, truncated and with mode 0600, so each run's stderr_text shows
  // only this run.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Copies are taken because argv needs non-const char pointers; argv[0] is the program path
  // itself.
  std::string app = options.program;
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv{app.data()};
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // posix_spawn does no PATH search, so options.program must be a path to the executable.
  const int rc = ::posix_spawn(&pid_, app.c_str(), &actions, nullptr, argv.data(), envp.get());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("posix_spawn " + app);
}

AppProcess::~AppProcess() {
  // status_ is set only by wait_exit, so a child that was never reaped is killed and reaped here,
  // which leaves no zombie.
  if (!status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

std::optional<int> AppProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A child killed by SIGKILL (9) yields 128 + 9 = 137, the same number a shell reports.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // The deadline is checked after a waitpid, so a zero timeout still polls once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void AppProcess::terminate() {
  // Only sends the signal; the caller uses wait_exit to learn when the child has ended.
  if (!status_) ::kill(pid_, SIGTERM);
}

std::string AppProcess::stderr_text() const {
  // An unopenable file reads as an empty string.
  std::ifstream in(stderr_path_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace orvel::e2e
