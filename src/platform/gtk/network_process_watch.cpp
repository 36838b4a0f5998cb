#include "platform/gtk/network_process_watch.h"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace orvel::platform::gtk {
namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The engine's network process among this program's descendants (it may run inside a sandbox
// launcher); 0 when there is none.
pid_t find_network_process() {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid ...": the command may hold spaces and brackets; the last ')' ends it.
    const std::string stat = file_text(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    parents[static_cast<pid_t>(std::stol(name))] = static_cast<pid_t>(parent);
  }
  const pid_t self = ::getpid();
  for (const auto& [pid, parent] : parents) {
    bool below = false;
    for (pid_t up = parent; up > 1 && !below;) {
      below = up == self;
      const auto next = parents.find(up);
      up = next == parents.end() ? 0 : next->second;
    }
    if (below &&
        file_text("/proc/" + std::to_string(pid) + "/cmdline").find("WebKitNetworkProcess") !=
            std::string::npos) {
      return pid;
    }
  }
  return 0;
}

}  // namespace

NetworkProcessWatch::NetworkProcessWatch(std::function<void()> ended) : ended_(std::move(ended)) {}

NetworkProcessWatch::~NetworkProcessWatch() {
  stop();
}

void NetworkProcessWatch::stop() {
  if (source_) g_source_remove(source_);
  source_ = 0;
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
}

void NetworkProcessWatch::watch() {
  // The process watched is still there: no need to read all of /proc again for every download of
  // a burst. Its end clears the watch, so the next download finds the engine's new process.
  if (pidfd_ >= 0) return;
  const pid_t pid = find_network_process();
  if (pid == 0) return;
  stop();
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return;  // no pidfd (Linux before 5.3): an ended process goes unnoticed, as before
  pidfd_ = static_cast<int>(fd);
  source_ = g_unix_fd_add(pidfd_, G_IO_IN, &NetworkProcessWatch::on_ended, this);
}

gboolean NetworkProcessWatch::on_ended(gint, GIOCondition, gpointer self_ptr) {
  auto* self = static_cast<NetworkProcessWatch*>(self_ptr);
  self->source_ = 0;  // removed by returning G_SOURCE_REMOVE
  self->stop();
  self->ended_();
  return G_SOURCE_REMOVE;
}

}  // namespace orvel::platform::gtk
