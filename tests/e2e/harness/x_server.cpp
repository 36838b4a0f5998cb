/*
 * Starts a private X server (Xvfb, or Xorg with the dummy driver) as a child process, learns its
 * display number through -displayfd, and can then start openbox or run xrandr on it. Every child
 * is spawned with posix_spawnp, with HOME set to the server's temporary folder and its output
 * appended to a log there. The destructor stops the window manager, then the server, then removes
 * the folder.
 */
#include "harness/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "harness/environment.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;

// Starts `argv` with DISPLAY set (when given) and HOME in the log's folder, its output to `log`.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::filesystem::path& log) {
  // DISPLAY is always erased first, so a child spawned with an empty display, as the server itself
  // is, inherits none from the test's environment.
  auto env = current_environment();
  env.erase("DISPLAY");
  if (!display.empty()) env["DISPLAY"] = display;
  env["HOME"] = log.parent_path().string();
  EnvironmentBlock envp(env);
  // posix_spawnp takes non-const char pointers, so the arguments are copied into writable strings,
  // and the list must end with nullptr.
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& arg : args) raw.push_back(arg.data());
  raw.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The log is opened in append mode, so repeated runs (every xrandr call) add to one file; stderr
  // is then duplicated onto the same descriptor.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), envp.get());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // Up to 100 checks 50 ms apart give the child about 5 seconds after SIGTERM; after that SIGKILL
  // and a blocking waitpid reap it so no zombie is left.
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Setting -1 makes a second stop on the same variable return at once.
  pid = -1;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

XServer XServer::framebuffer(int width, int height) {
  XServer server;
  server.start_server({"Xvfb", "-screen", "0",
                       std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                       "tcp", "-noreset"});
  return server;
}

XServer XServer::dummy_outputs(int width, int height) {
  XServer server;
  const std::filesystem::path config = server.folder_ / "xorg.conf";
  std::ofstream(config) << "Section \"ServerFlags\"\n"
                           "  Option \"AutoAddDevices\" \"false\"\n"
                           "  Option \"AutoAddGPU\" \"false\"\n"
                           "  Option \"DontVTSwitch\" \"true\"\n"
                           "EndSection\n"
                           "Section \"Device\"\n"
                           "  Identifier \"dummy\"\n"
                           "  Driver \"dummy\"\n"
                           "  VideoRam 256000\n"
                           "EndSection\n"
                           "Section \"Screen\"\n"
                           "  Identifier \"screen\"\n"
                           "  Device \"dummy\"\n"
                           "  DefaultDepth 24\n"
                           "  SubSection \"Display\"\n"
                           "    Depth 24\n"
                           "    Virtual "
                        << width << " " << height
                        << "\n"
                           "  EndSubSection\n"
                           "EndSection\n";
  server.start_server({"Xorg", "-config", config.string(), "-logfile",
                       (server.folder_ / "Xorg.log").string(), "-nolisten", "tcp", "-noreset"});
  return server;
}

XServer::XServer() {
  // mkdtemp rewrites the XXXXXX in place, so pattern becomes the folder's real name.
  char pattern[] = "/tmp/orvel-x-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
  folder_ = pattern;
}

void XServer::start_server(std::vector<std::string> argv) {
  // The server writes its display number to this pipe once it takes connections.
  int ready[2];
  // Both ends are close-on-exec; only the copy of the write end at descriptor 10 or above lacks
  // it, so that copy is the one end the server inherits, and its number goes to -displayfd.
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const int child_end = ::fcntl(ready[1], F_DUPFD, 10);  // without close-on-exec
  ::close(ready[1]);
  argv.push_back("-displayfd");
  argv.push_back(std::to_string(child_end));
  server_ = spawn(argv, "", folder_ / "server.log");
  ::close(child_end);

  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Reads until a full line arrives, e.g. "3\n" gives ":3"; the 200 ms poll lets the deadline be
  // checked.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{ready[0], POLLIN, 0};
    if (::poll(&fd, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  // No complete line, whether from timeout or a closed pipe, means failure: the server's log goes
  // into the error and the server is stopped.
  if (number.find('\n') == std::string::npos) {
    const std::string log = read_file(folder_ / "server.log");
    stop(server_);
    throw std::runtime_error(argv[0] + " did not start: " + log);
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

// exchange leaves -1 in the moved-from object, so its destructor stops neither process.
XServer::XServer(XServer&& other) noexcept
    : folder_(std::move(other.folder_)),
      display_(std::move(other.display_)),
      server_(std::exchange(other.server_, -1)),
      window_manager_(std::exchange(other.window_manager_, -1)) {}

XServer::~XServer() {
  // The window manager is a client of the server, so it is stopped first.
  stop(window_manager_);
  stop(server_);
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

void XServer::start_window_manager() {
  window_manager_ = spawn({"openbox", "--sm-disable"}, display_, folder_ / "openbox.log");
  // A window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK).
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) throw std::runtime_error("cannot open " + display_);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  bool managed = false;
  // Up to 300 tries 50 ms apart, about 15 seconds in all.
  for (int i = 0; i < 300 && !managed; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    managed = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                 &format, &count, &after, &data) == Success &&
              count == 1;
    if (data) XFree(data);
    if (!managed) std::this_thread::sleep_for(50ms);
  }
  XCloseDisplay(d);
  if (!managed)
    throw std::runtime_error("openbox did not start: " + read_file(folder_ / "openbox.log"));
}

void XServer::xrandr(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{"xrandr"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // waitpid blocks until xrandr exits; a signal or a nonzero status throws with the log, which
  // also holds the output of earlier runs.
  pid_t pid = spawn(argv, display_, folder_ / "xrandr.log");
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("xrandr failed: " + read_file(folder_ / "xrandr.log"));
}

}  // namespace orvel::e2e
