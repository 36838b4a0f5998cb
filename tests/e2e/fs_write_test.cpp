#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/missing_tool.h"
#include "harness/app_process.h"
#include "harness/drag_files.h"
#include "harness/http_server.h"
#include "harness/other_user.h"
#include "harness/x11_windows.h"

// Last: Xlib's macros (None, Status, True) must not meet the headers above.
#include <X11/Xlib.h>

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::size_t kMiB = 1 << 20;

HttpResponse ok(const HttpRequest&) {
  return HttpResponse{.body = "ok"};
}

std::string query_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += c;
    } else {
      out += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

// A folder of its own below the temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::string pattern =
        (fs::canonical(fs::temp_directory_path()) / (prefix + "-XXXXXX")).string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_fill(const fs::path& path, std::size_t size, std::uint8_t fill) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string chunk(kMiB, static_cast<char>(fill));
  for (std::size_t done = 0; done < size; done += chunk.size()) {
    out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - done)));
  }
}

// The one byte value that all of `path` holds when it is `size` bytes of it; nothing for any other
// file (missing, short, long, a mix).
std::optional<std::uint8_t> uniform_fill(const fs::path& path, std::size_t size) {
  std::error_code error;
  if (fs::file_size(path, error) != size || error || size == 0) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string chunk(kMiB, '\0');
  std::optional<std::uint8_t> fill;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const std::string_view got(chunk.data(), static_cast<std::size_t>(in.gcount()));
    if (!fill) fill = static_cast<std::uint8_t>(got.front());
    if (got.find_first_not_of(static_cast<char>(*fill)) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  return fill;
}

// The names in `folder` other than `expected`.
std::set<std::string> names_besides(const fs::path& folder, const std::set<std::string>& expected) {
  std::set<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!expected.contains(name)) others.insert(name);
  }
  return others;
}

// The new file of a write in progress: hidden, named after its target, with a slot number or six
// random letters.
bool is_new_file_of(const std::string& name, const std::string& target) {
  static const std::regex kMarker(R"(\.orvel-write-([0-3]|[A-Za-z0-9]{6}))");
  const std::string start = "." + target;
  return name.starts_with(start) && std::regex_match(name.substr(start.size()), kMarker);
}

struct Write {
  fs::path path;
  std::size_t size = 0;
  std::uint8_t fill = 0;
  std::string command = "write_file";
};

// The shell on fs_write.html, with `folder` dropped on its window, running `writes` in order.
// `started` gives the program's options besides its front end (another user, say).
class WritingApp {
 public:
  WritingApp(const fs::path& folder, const fs::path& probe, const std::vector<Write>& writes,
             AppProcess::Options started = {}) {
    json plan = json::array();
    for (const Write& write : writes) {
      plan.push_back({{"path", write.path.string()},
                      {"size", write.size},
                      {"fill", write.fill},
                      {"command", write.command}});
    }
    server.serve_page("/dashboard/", "fs_write.html");
    server.route("/writing", ok);
    server.route("/report", ok);
    started.frontend_url = server.url("/dashboard/?probe=" + query_text(probe.string()) +
                                      "&plan=" + query_text(plan.dump()));
    app.emplace(started);
    window = display.wait_for_window(app->pid(), 30s, "Orvel");
    dropped = window && drag_files_to(600, 400, {folder.string()}) == 0;
  }

  // The outcome the page reported for its next write: "ok" or the failure text.
  [[nodiscard]] std::string next_outcome() {
    const auto report = server.wait_for("/report", 60s);
    if (!report) return "no report";
    const json outcome = json::parse(report->body);
    return outcome.contains("ok") ? "ok" : outcome.value("error", report->body);
  }
  [[nodiscard]] bool reported() const {
    for (const HttpRequest& request : server.requests()) {
      if (request.path == "/report") return true;
    }
    return false;
  }

  LoopbackServer server;
  std::optional<AppProcess> app;
  XDisplay display;
  std::optional<XWindowInfo> window;
  bool dropped = false;
};

// How far a write of a file of `size` bytes has gone, as its folder shows it.
enum class Moment {
  asked,     // the page says it is about to ask for the write
  shows,     // its new file is there, or the file itself changed size (a write in place)
  half,      // what it writes holds half of the bytes
  complete,  // ... all of them (its flush and rename are next)
};

const char* moment_name(Moment moment) {
  switch (moment) {
    case Moment::asked:
      return "as the write is asked";
    case Moment::shows:
      return "as the write shows";
    case Moment::half:
      return "at half the bytes";
    case Moment::complete:
      return "with every byte written";
  }
  return "?";
}

// Waits until the write of `target` (`size` bytes, the page has said "/writing") reaches `moment`,
// or until the page has reported the write, which may have been quicker than a look. Paced by
// what the write shows, so that it holds on a fast machine and on a slow one.
void wait_for_moment(const WritingApp& app, const fs::path& target, std::size_t size,
                     Moment moment) {
  if (moment == Moment::asked) return;
  std::error_code error;
  const auto old_size = fs::file_size(target, error);
  bool changed_in_place = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline && !app.reported()) {
    std::optional<std::uintmax_t> written;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
      if (is_new_file_of(entry.path().filename().string(), target.filename().string())) {
        written = entry.file_size(error);
      }
    }
    const auto target_size = fs::file_size(target, error);
    if (!written && (changed_in_place || target_size != old_size)) {
      changed_in_place = true;
      written = target_size;
    }
    if (written) {
      if (moment == Moment::shows) return;
      if (*written >= (moment == Moment::half ? size / 2 : size)) return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

// Ends the connection of the program's windows to the X server, as the display going away would.
void lose_display(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XKillClient(display, window);
  XSync(display, False);
  XCloseDisplay(display);
}

constexpr std::size_t kLarge = 64 * kMiB;

// How a run of the program is ended while a large file is being replaced.
struct End {
  Moment moment;
  std::string how;  // "SIGTERM", "SIGHUP", "SIGQUIT", "close", "display"
  int status = 0;   // what the program ends with
};

void end_program(WritingApp& app, const std::string& how) {
  if (how == "close") {
    app.display.request_close(app.window->id);
  } else if (how == "display") {
    lose_display(app.window->id);
  } else {
    ::kill(app.app->pid(), how == "SIGHUP" ? SIGHUP : how == "SIGQUIT" ? SIGQUIT : SIGTERM);
  }
}

// For each end in turn, a program that replaces a 64 MiB file and is ended that way at that moment:
// it ends with the status expected, the file is the old one or the complete new one, and nothing
// is left beside it. At least one end after the write showed must have left the old file: the
// write really was cut short there, so the test saw the interrupted case and not only writes that
// had finished or never began.
void end_during_large_overwrites(const std::vector<End>& ends) {
  const TempFolder folder("orvel-fs-write");
  const fs::path target = folder.path() / "big.bin";
  write_fill(target, kLarge, 1);
  std::uint8_t current = 1;
  int old_left = 0;
  for (const End& end : ends) {
    const std::string name = end.how + " " + moment_name(end.moment);
    const auto next = static_cast<std::uint8_t>(current + 1);
    WritingApp app(folder.path(), target, {{.path = target, .size = kLarge, .fill = next}});
    ASSERT_TRUE(app.dropped) << name << "\n" << app.app->stderr_text();
    ASSERT_TRUE(app.server.wait_for("/writing", 60s)) << name << "\n" << app.app->stderr_text();
    wait_for_moment(app, target, kLarge, end.moment);
    end_program(app, end.how);
    EXPECT_EQ(app.app->wait_exit(20s), end.status) << name << "\n" << app.app->stderr_text();

    const auto fill = uniform_fill(target, kLarge);
    EXPECT_TRUE(fill == current || fill == next) << name << ": a mix or a short file";
    EXPECT_EQ(names_besides(folder.path(), {"big.bin"}), std::set<std::string>{}) << name;
    std::cout << name << ": "
              << (fill == next      ? "the new file"
                  : fill == current ? "the old file"
                                    : "damaged")
              << "\n";
    if (fill == current && end.moment != Moment::asked) ++old_left;
    if (!fill) write_fill(target, kLarge, next);
    current = fill.value_or(next);
  }
  EXPECT_GE(old_left, 1) << "no end cut a write short: the interrupted case went untested";
}

TEST(FsWrite, SigtermDuringALargeOverwriteLeavesTheOldOrTheNewFileAndNothingBeside) {
  end_during_large_overwrites({{Moment::asked, "SIGTERM"},
                               {Moment::shows, "SIGTERM"},
                               {Moment::half, "SIGTERM"},
                               {Moment::complete, "SIGTERM"}});
}

// SIGHUP and SIGQUIT end the program as they always did (the status says which), after the same
// tidying as SIGTERM.
TEST(FsWrite, SighupAndSigquitDuringALargeOverwriteLeaveTheOldOrTheNewFileAndNothingBeside) {
  // SIGQUIT's core is not wanted from the program.
  const struct rlimit no_core {};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  end_during_large_overwrites({{Moment::shows, "SIGHUP", 128 + SIGHUP},
                               {Moment::half, "SIGHUP", 128 + SIGHUP},
                               {Moment::shows, "SIGQUIT", 128 + SIGQUIT},
                               {Moment::half, "SIGQUIT", 128 + SIGQUIT}});
}

// Closing the window ends the loop; losing the display ends the program in the toolkit (status 1).
TEST(FsWrite, ClosingTheWindowOrLosingTheDisplayDuringALargeOverwriteLeavesNothingBeside) {
  end_during_large_overwrites({{Moment::shows, "close"},
                               {Moment::half, "close"},
                               {Moment::shows, "display", 1},
                               {Moment::half, "display", 1}});
}

// A hard kill gives no chance to tidy up: the file is still the old or the new one, and what is
// left beside it is hidden and says what it is. The next write of the file removes it, but not the
// new file of a write still running (its process holds its lock, as the test does here) nor a
// leftover of another file.
TEST(FsWrite, AHardKillLeavesAHiddenNewFileThatTheNextWriteOfTheFileRemoves) {
  const TempFolder folder("orvel-fs-write");
  const fs::path target = folder.path() / "big.bin";
  write_fill(target, kLarge, 1);
  {
    WritingApp app(folder.path(), target, {{.path = target, .size = kLarge, .fill = 2}});
    ASSERT_TRUE(app.dropped) << app.app->stderr_text();
    ASSERT_TRUE(app.server.wait_for("/writing", 60s)) << app.app->stderr_text();
    wait_for_moment(app, target, kLarge, Moment::half);
    ::kill(app.app->pid(), SIGKILL);
    EXPECT_EQ(app.app->wait_exit(20s), 128 + SIGKILL);
  }
  EXPECT_EQ(uniform_fill(target, kLarge), 1);
  const auto left = names_besides(folder.path(), {"big.bin"});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(is_new_file_of(*left.begin(), "big.bin")) << *left.begin();

  // A live writer's new file (locked, as every write holds its own) and another file's leftover.
  const std::string live = ".big.bin.orvel-write-1";
  const std::string other = ".other.bin.orvel-write-2";
  std::ofstream(folder.path() / other) << "x";
  const int live_file = ::open((folder.path() / live).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(live_file, 0);
  ASSERT_EQ(::flock(live_file, LOCK_EX | LOCK_NB), 0);
  {
    WritingApp app(folder.path(), target, {{.path = target, .size = kMiB, .fill = 3}});
    ASSERT_TRUE(app.dropped) << app.app->stderr_text();
    EXPECT_EQ(app.next_outcome(), "ok") << app.app->stderr_text();
    app.app->terminate();
    EXPECT_EQ(app.app->wait_exit(20s), 0) << app.app->stderr_text();
  }
  ::close(live_file);
  EXPECT_EQ(uniform_fill(target, kMiB), 3);
  EXPECT_EQ(names_besides(folder.path(), {"big.bin"}), (std::set<std::string>{live, other}));
}

// A shared folder (mode 1777, as /tmp) and a file of another user that anyone may write: the
// program, run as a third user, may not rename over it, so the file is written in place once the
// new content is complete. It keeps its owner, permissions and identity, and nothing is left.
TEST(FsWrite, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to own files as other users)");
  constexpr uid_t kWriter = 65534;  // nobody
  constexpr uid_t kOwner = 4242;
  const TempFolder folder("orvel-fs-sticky");
  ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
  const fs::path target = folder.path() / "shared.bin";
  write_fill(target, 4096, 1);
  ASSERT_EQ(::chown(target.c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  // The program's own home folders, and the display's key, for the user it runs as.
  const TempFolder home("orvel-fs-sticky-home");
  std::map<std::string, std::string> env;
  for (const char* sub : {"data", "config", "cache", "runtime"}) {
    fs::create_directory(home.path() / sub);
  }
  env["HOME"] = home.path().string();
  env["XDG_DATA_HOME"] = (home.path() / "data").string();
  env["XDG_CONFIG_HOME"] = (home.path() / "config").string();
  env["XDG_CACHE_HOME"] = (home.path() / "cache").string();
  env["XDG_RUNTIME_DIR"] = (home.path() / "runtime").string();
  if (const char* key = std::getenv("XAUTHORITY")) {
    fs::copy_file(key, home.path() / "Xauthority");
    env["XAUTHORITY"] = (home.path() / "Xauthority").string();
  }
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kWriter, kWriter), 0) << entry.path();
  }
  ASSERT_EQ(::chown(home.path().c_str(), kWriter, kWriter), 0);
  ASSERT_EQ(::chmod((home.path() / "runtime").c_str(), 0700), 0);
  const std::string id = std::to_string(kWriter);

  WritingApp app(
      folder.path(), target, {{.path = target, .size = 8192, .fill = 2}},
      {.env = env,
       .program = "/usr/bin/setpriv",
       .arguments = {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", ORVEL_E2E_APP}});
  ASSERT_TRUE(app.dropped) << app.app->stderr_text();
  EXPECT_EQ(app.next_outcome(), "ok") << app.app->stderr_text();
  app.app->terminate();
  EXPECT_EQ(app.app->wait_exit(20s), 0) << app.app->stderr_text();

  EXPECT_EQ(uniform_fill(target, 8192), 2);
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, kOwner);
  EXPECT_EQ(after.st_gid, kOwner);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(names_besides(folder.path(), {"shared.bin"}), std::set<std::string>{});
}

// A FUSE file system of bindfs over `source` at `mount_point` that refuses every change of owner
// (--chown-deny: EPERM, even for the superuser and even to the owner a file has), as many network
// and user-space file systems do; files made through it belong to whoever made them. Mounted by
// the superuser for any user (bindfs adds allow_other), unmounted when the value goes, whatever
// failed in between.
class ChownRefusingMount {
 public:
  ChownRefusingMount(const fs::path& source, const fs::path& mount_point)
      : mount_point_(mount_point) {
    if (std::system("command -v bindfs >/dev/null") != 0) {
      missing_ = "bindfs";
      return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      missing_ = "/dev/fuse (the fuse module)";
      return;
    }
    const std::string command =
        "bindfs --chown-deny '" + source.string() + "' '" + mount_point.string() + "'";
    mounted_ = std::system(command.c_str()) == 0;
    if (!mounted_) missing_ = "a FUSE mount (" + command + " failed)";
  }
  ~ChownRefusingMount() {
    if (mounted_) (void)::umount2(mount_point_.c_str(), MNT_DETACH);
  }
  ChownRefusingMount(const ChownRefusingMount&) = delete;
  ChownRefusingMount& operator=(const ChownRefusingMount&) = delete;

  // What is missing to mount it, or empty.
  [[nodiscard]] const std::string& missing() const { return missing_; }

 private:
  fs::path mount_point_;
  bool mounted_ = false;
  std::string missing_;
};

// Waits until the file under `path`'s name is no longer the one `before` describes or has another
// size (truncated for a write in place, say), or until the page has reported its write.
void wait_for_change(const WritingApp& app, const fs::path& path, const struct stat& before) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline && !app.reported()) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0 || now.st_ino != before.st_ino ||
        now.st_size != before.st_size) {
      return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

// On a mount that refuses every change of owner, the program, run as an ordinary user on a file of
// its own, still replaces the file by a rename: nothing needs its owner changed. A hard kill in the
// middle of a large write leaves the old content whole; one as soon as the file under the name
// changes finds it whole too (a rename; a write in place would have emptied it first). The next
// write of the file replaces it (a new file, the same owner and permission bits) and removes what
// the killed ones left.
TEST(FsWrite, AMountThatRefusesEveryChangeOfOwnerStillReplacesTheFileSoAHardKillKeepsItWhole) {
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to mount a FUSE file system)");
  constexpr uid_t kWriter = 65534;  // nobody
  const TempFolder folder("orvel-fs-fuse");
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const fs::path source = folder.path() / "source";
  const fs::path mounted = folder.path() / "mnt";
  fs::create_directory(source);
  fs::create_directory(mounted);
  ASSERT_EQ(::chown(source.c_str(), kWriter, kWriter), 0);
  // The file as the folder underneath shows it: the mount may show sizes it cached.
  const fs::path kept = source / "big.bin";
  const fs::path target = mounted / "big.bin";
  write_fill(kept, kLarge, 1);
  ASSERT_EQ(::chown(kept.c_str(), kWriter, kWriter), 0);
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(kept.c_str(), &before), 0);

  const ChownRefusingMount mount(source, mounted);
  if (!mount.missing().empty()) ORVEL_MISSING_TOOL(mount.missing());
  // The mount refuses a change of owner even to the owner the file has, for the superuser too.
  ASSERT_NE(::chown(target.c_str(), kWriter, kWriter), 0);
  EXPECT_EQ(errno, EPERM);

  const OtherUser writer(kWriter, kWriter, {});
  for (const bool at_half : {true, false}) {
    const char* when = at_half ? "killed at half the bytes" : "killed as the file changed";
    WritingApp app(mounted, target, {{.path = target, .size = kLarge, .fill = 2}},
                   writer.options(""));
    ASSERT_TRUE(app.dropped) << app.app->stderr_text();
    ASSERT_TRUE(app.server.wait_for("/writing", 60s)) << app.app->stderr_text();
    if (at_half) {
      wait_for_moment(app, kept, kLarge, Moment::half);
      ASSERT_FALSE(app.reported()) << "the write ended before the kill";
    } else {
      wait_for_change(app, kept, before);
    }
    ::kill(app.app->pid(), SIGKILL);
    EXPECT_EQ(app.app->wait_exit(20s), 128 + SIGKILL) << when;
    const auto fill = uniform_fill(kept, kLarge);
    EXPECT_TRUE(at_half ? fill == 1 : fill == 1 || fill == 2) << when << ": a mix or a short file";
    if (!at_half) {
      std::cout << when << ": "
                << (fill == 2   ? "the new file"
                    : fill == 1 ? "the old file"
                                : "damaged")
                << "\n";
    }
    const auto left = names_besides(source, {"big.bin"});
    for (const std::string& name : left) EXPECT_TRUE(is_new_file_of(name, "big.bin")) << name;
    if (at_half) {
      EXPECT_EQ(left.size(), 1u) << "the killed write made no new file";
    }
    if (fill != 1) write_fill(kept, kLarge, 1);
  }

  {
    WritingApp app(mounted, target, {{.path = target, .size = kMiB, .fill = 3}},
                   writer.options(""));
    ASSERT_TRUE(app.dropped) << app.app->stderr_text();
    EXPECT_EQ(app.next_outcome(), "ok") << app.app->stderr_text();
    app.app->terminate();
    EXPECT_EQ(app.app->wait_exit(20s), 0) << app.app->stderr_text();
  }
  EXPECT_EQ(uniform_fill(target, kMiB), 3);
  struct stat after {};
  ASSERT_EQ(::stat(kept.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
  EXPECT_EQ(after.st_uid, kWriter);
  EXPECT_EQ(after.st_gid, kWriter);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(names_besides(source, {"big.bin"}), std::set<std::string>{});
}

// A small file system of its own, mounted for as long as the value lives. Mounting needs the
// superuser, which CI is; elsewhere the test that needs it is skipped.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::size_t bytes) {
    std::string pattern = (fs::canonical(fs::temp_directory_path()) / "orvel-full-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] const fs::path& path() const { return path_; }
  [[nodiscard]] std::size_t free_bytes() const {
    struct statvfs status {};
    if (::statvfs(path_.c_str(), &status) != 0) return 0;
    return static_cast<std::size_t>(status.f_bavail) * status.f_frsize;
  }

 private:
  fs::path path_;
  bool mounted_ = false;
  std::string error_ = "not made";
};

// On a nearly full disk a write that does not fit fails with the system's text and damages
// nothing: an existing file keeps its content, a new one is not left behind, nothing is left
// beside them; a write that fits still replaces its file.
TEST(FsWrite, AFullDiskFailsTheWriteAndLeavesEveryFileAsItWas) {
  const char* ci = std::getenv("CI");
  const bool under_ci = ci && std::string_view(ci) == "true";
  if (::geteuid() != 0 && !under_ci) {
    GTEST_SKIP() << "mounting a small file system needs the superuser (CI runs as root)";
  }
  const SmallFileSystem disk(12 * kMiB);
  ASSERT_TRUE(disk.mounted()) << "cannot mount a tmpfs: " << disk.error();
  const fs::path& folder = disk.path();
  write_fill(folder / "old.bin", 1 * kMiB, 1);
  write_fill(folder / "small.bin", 256 * 1024, 1);
  std::ofstream(folder / "notes.txt") << std::string(4096, 'a');
  // Leave about 3 MiB free.
  write_fill(folder / "filler", disk.free_bytes() - 3 * kMiB, 0);

  WritingApp app(
      folder, folder / "old.bin",
      {{.path = folder / "old.bin", .size = 8 * kMiB, .fill = 2},
       {.path = folder / "notes.txt", .size = 8 * kMiB, .fill = 'b', .command = "write_text_file"},
       {.path = folder / "fresh.bin", .size = 8 * kMiB, .fill = 2},
       {.path = folder / "small.bin", .size = 512 * 1024, .fill = 3}});
  ASSERT_TRUE(app.dropped) << app.app->stderr_text();
  for (const char* name : {"old.bin", "notes.txt", "fresh.bin"}) {
    EXPECT_EQ(app.next_outcome(),
              "failed to write bytes to file at path: " + (folder / name).string() +
                  " with error: No space left on device (os error 28)")
        << name << "\n"
        << app.app->stderr_text();
  }
  EXPECT_EQ(app.next_outcome(), "ok");
  EXPECT_EQ(uniform_fill(folder / "old.bin", 1 * kMiB), 1);
  EXPECT_EQ(uniform_fill(folder / "notes.txt", 4096), 'a');
  EXPECT_FALSE(fs::exists(folder / "fresh.bin"));
  EXPECT_EQ(uniform_fill(folder / "small.bin", 512 * 1024), 3);
  EXPECT_EQ(names_besides(folder, {"old.bin", "notes.txt", "small.bin", "filler"}),
            std::set<std::string>{});
  app.app->terminate();
  EXPECT_EQ(app.app->wait_exit(20s), 0) << app.app->stderr_text();
}

}  // namespace
}  // namespace orvel::e2e
