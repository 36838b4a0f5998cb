#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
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
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness/app_process.h"
#include "harness/drag_files.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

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

// The new file of a write in progress: hidden, named after its target.
bool is_new_file_of(const std::string& name, const std::string& target) {
  static const std::regex kMarker(R"(\.orvel-write-[A-Za-z0-9]{6})");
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
class WritingApp {
 public:
  WritingApp(const fs::path& folder, const fs::path& probe, const std::vector<Write>& writes) {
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
    app.emplace(AppProcess::Options{
        .frontend_url = server.url("/dashboard/?probe=" + query_text(probe.string()) +
                                   "&plan=" + query_text(plan.dump()))});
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

// Waits until the write of `target` shows in its folder: its new file is there or the file itself
// changed size (an in-place write empties it first); or until the page has reported the write,
// which may have been quicker than a look.
void wait_for_write_to_show(const WritingApp& app, const fs::path& target) {
  std::error_code error;
  const auto size = fs::file_size(target, error);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline && !app.reported()) {
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
      if (is_new_file_of(entry.path().filename().string(), target.filename().string())) return;
    }
    if (fs::file_size(target, error) != size) return;
    std::this_thread::sleep_for(1ms);
  }
}

constexpr std::size_t kLarge = 64 * kMiB;

// How a run of the program is ended while a large file is being replaced.
struct End {
  std::string name;
  bool after_write_shows = false;  // counted from when the write shows, else from the ask
  std::chrono::milliseconds delay{0};
  bool close_window = false;  // else SIGTERM
};

// For each end in turn, a program that replaces a 64 MiB file and is ended that way: the program
// ends with 0, the file is the old one or the complete new one, and nothing is left beside it. The
// ends only trigger; what is asserted holds whichever step of the write they hit.
void end_during_large_overwrites(const std::vector<End>& ends) {
  const TempFolder folder("orvel-fs-write");
  const fs::path target = folder.path() / "big.bin";
  write_fill(target, kLarge, 1);
  std::uint8_t current = 1;
  for (const End& end : ends) {
    const auto next = static_cast<std::uint8_t>(current + 1);
    WritingApp app(folder.path(), target, {{.path = target, .size = kLarge, .fill = next}});
    ASSERT_TRUE(app.dropped) << end.name << "\n" << app.app->stderr_text();
    ASSERT_TRUE(app.server.wait_for("/writing", 60s)) << end.name << "\n" << app.app->stderr_text();
    if (end.after_write_shows) wait_for_write_to_show(app, target);
    std::this_thread::sleep_for(end.delay);
    if (end.close_window) {
      app.display.request_close(app.window->id);
    } else {
      app.app->terminate();
    }
    EXPECT_EQ(app.app->wait_exit(20s), 0) << end.name << "\n" << app.app->stderr_text();

    const auto fill = uniform_fill(target, kLarge);
    EXPECT_TRUE(fill == current || fill == next) << end.name << ": a mix or a short file";
    EXPECT_EQ(names_besides(folder.path(), {"big.bin"}), std::set<std::string>{}) << end.name;
    std::cout << end.name << ": "
              << (fill == next      ? "the new file"
                  : fill == current ? "the old file"
                                    : "damaged")
              << "\n";
    if (!fill) write_fill(target, kLarge, next);
    current = fill.value_or(next);
  }
}

TEST(FsWrite, SigtermDuringALargeOverwriteLeavesTheOldOrTheNewFileAndNothingBeside) {
  end_during_large_overwrites({
      {"as the write is asked", false, 0ms},
      {"as the write shows", true, 0ms},
      {"20 ms after it shows", true, 20ms},
      {"50 ms after it shows", true, 50ms},
      {"200 ms after it shows", true, 200ms},
      {"1 s after it shows", true, 1000ms},
  });
}

TEST(FsWrite, ClosingTheWindowDuringALargeOverwriteLeavesTheOldOrTheNewFileAndNothingBeside) {
  end_during_large_overwrites({
      {"as the write shows", true, 0ms, true},
      {"100 ms after it shows", true, 100ms, true},
  });
}

// A hard kill gives no chance to tidy up: the file is still the old or the new one, and what may be
// left beside it is hidden and says what it is.
TEST(FsWrite, AHardKillLeavesAtMostAHiddenNewFileNamedAfterItsTarget) {
  const TempFolder folder("orvel-fs-write");
  const fs::path target = folder.path() / "big.bin";
  write_fill(target, kLarge, 1);
  for (const auto delay : {0ms, 50ms}) {
    WritingApp app(folder.path(), target, {{.path = target, .size = kLarge, .fill = 2}});
    ASSERT_TRUE(app.dropped) << app.app->stderr_text();
    wait_for_write_to_show(app, target);
    std::this_thread::sleep_for(delay);
    ::kill(app.app->pid(), SIGKILL);
    EXPECT_EQ(app.app->wait_exit(20s), 128 + SIGKILL);

    const auto fill = uniform_fill(target, kLarge);
    EXPECT_TRUE(fill == 1 || fill == 2) << "a mix or a short file after " << delay.count() << " ms";
    const auto left = names_besides(folder.path(), {"big.bin"});
    EXPECT_LE(left.size(), 1u);
    for (const std::string& name : left) {
      std::cout << "left after " << delay.count() << " ms: " << name << "\n";
      EXPECT_TRUE(is_new_file_of(name, "big.bin")) << name;
      fs::remove(folder.path() / name);
    }
    write_fill(target, kLarge, 1);
  }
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
