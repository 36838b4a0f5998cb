#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvel::e2e {

// The test build of the shell, started as its own process with a clean environment of temporary
// home folders. The destructor kills it if it still runs.
class AppProcess {
 public:
  struct Options {
    std::string frontend_url;                // what the test build opens
    std::map<std::string, std::string> env;  // extra or replaced variables
    std::vector<std::string> unset;          // variables removed (e.g. DISPLAY)
    std::string program = ORVEL_E2E_APP;     // another program started the same way
    std::vector<std::string> arguments;
  };

  explicit AppProcess(const Options& options);
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  // The exit status, or 128 + signal; nullopt when it still runs after `timeout`.
  [[nodiscard]] std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  [[nodiscard]] std::string stderr_text() const;
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::filesystem::path& home() const { return home_; }
  void terminate();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path home_;
  std::filesystem::path stderr_path_;
};

}  // namespace orvel::e2e
