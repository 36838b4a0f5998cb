#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/os_file.h"

namespace orvel::platform {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

const std::regex kNewFileName(R"(\..*\.orvel-write-[A-Za-z0-9]{6})");

class FileReplacement : public ::testing::Test {
 protected:
  FileReplacement() {
    std::string pattern = (stdfs::temp_directory_path() / "orvel-replace-XXXXXX").string();
    root_ = stdfs::canonical(mkdtemp(pattern.data()));
  }
  ~FileReplacement() override { stdfs::remove_all(root_); }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : stdfs::directory_iterator(root_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  std::unique_ptr<ReplacingWrite> begin(const std::string& name, ReplaceMode mode = {}) const {
    auto begun = system_file_replacer().begin(root_ / name, mode);
    EXPECT_TRUE(begun.ok()) << name << ": " << begun.error().message;
    return begun.ok() ? std::move(begun).value() : nullptr;
  }
  static std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }

  stdfs::path root_;
};

TEST_F(FileReplacement, TheNewContentIsAHiddenFileBesideTheTargetUntilItTakesItsPlace) {
  put("a.txt", "old");
  auto write = begin("a.txt");
  ASSERT_TRUE(write);
  ASSERT_TRUE(write->write_all(bytes_of("new")).ok());
  const std::set<std::string> during = names();
  ASSERT_EQ(during.size(), 2u);
  const std::string beside = *during.begin();  // "." sorts before "a"
  EXPECT_TRUE(std::regex_match(beside, kNewFileName)) << beside;
  EXPECT_TRUE(beside.starts_with(".a.txt.")) << beside;
  EXPECT_EQ(contents(beside), "new");
  EXPECT_EQ(contents("a.txt"), "old");
  ASSERT_TRUE(write->flush().ok());
  EXPECT_EQ(contents("a.txt"), "old");
  ASSERT_TRUE(write->commit().ok());
  EXPECT_EQ(contents("a.txt"), "new");
  EXPECT_EQ(names(), (std::set<std::string>{"a.txt"}));
  write.reset();
  EXPECT_EQ(contents("a.txt"), "new");

  // Dropped before its commit, at any step, the new file goes and the target stays.
  for (const bool flushed : {false, true}) {
    write = begin("a.txt");
    ASSERT_TRUE(write->write_all(bytes_of("newer")).ok());
    if (flushed) {
      ASSERT_TRUE(write->flush().ok());
    }
    write.reset();
    EXPECT_EQ(contents("a.txt"), "new");
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt"}));
  }

  // A name too long to take the marker keeps its start, cut between characters.
  std::string long_name;
  for (int i = 0; i < 120; ++i) long_name += "\xc3\xa9";  // 240 bytes
  put(long_name, "old");
  write = begin(long_name);
  ASSERT_TRUE(write);
  for (const std::string& name : names()) {
    if (name == long_name || name == "a.txt") continue;
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(std::regex_match(name, kNewFileName)) << name;
    EXPECT_TRUE(name.starts_with("." + long_name.substr(0, 234) + ".orvel-write-")) << name;
  }
}

TEST_F(FileReplacement, CreateNewNeverReplacesAFileThatAppearedMeanwhile) {
  auto write = begin("late.txt", {.create = true, .create_new = true});
  ASSERT_TRUE(write);
  ASSERT_TRUE(write->write_all(bytes_of("ours")).ok());
  ASSERT_TRUE(write->flush().ok());
  put("late.txt", "theirs");
  const auto committed = write->commit();
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.error().message, "File exists (os error 17)");
  write.reset();
  EXPECT_EQ(contents("late.txt"), "theirs");
  EXPECT_EQ(names(), (std::set<std::string>{"late.txt"}));

  // The opening's own checks, with the system's text.
  const auto exists = system_file_replacer().begin(root_ / "late.txt", {.create_new = true});
  ASSERT_FALSE(exists.ok());
  EXPECT_EQ(exists.error().message, "File exists (os error 17)");
  const auto missing = system_file_replacer().begin(root_ / "none.txt", {.create = false});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
  stdfs::create_directory(root_ / "dir");
  const auto folder = system_file_replacer().begin(root_ / "dir", {});
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message, "Is a directory (os error 21)");
  EXPECT_EQ(names(), (std::set<std::string>{"dir", "late.txt"}));
}

// Takes new files away from a folder for as long as it lives: immutable for the superuser, read
// and search only for anyone else. Whether it could is `held`.
class NoNewFiles {
 public:
  explicit NoNewFiles(const stdfs::path& folder) : folder_(folder) {
    if (::geteuid() != 0) {
      held = ::chmod(folder.c_str(), 0555) == 0;
      return;
    }
    descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor_ < 0 || ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    int immutable = flags_ | FS_IMMUTABLE_FL;
    held = ::ioctl(descriptor_, FS_IOC_SETFLAGS, &immutable) == 0;
  }
  ~NoNewFiles() {
    if (descriptor_ >= 0) {
      (void)::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags_);
      ::close(descriptor_);
    } else {
      (void)::chmod(folder_.c_str(), 0700);
    }
  }
  NoNewFiles(const NoNewFiles&) = delete;
  NoNewFiles& operator=(const NoNewFiles&) = delete;

  bool held = false;

 private:
  stdfs::path folder_;
  int descriptor_ = -1;
  int flags_ = 0;
};

TEST_F(FileReplacement, AFolderThatTakesNoNewFileHasItsFileWrittenInPlace) {
  put("a.txt", "old content");
  const NoNewFiles locked(root_);
  if (!locked.held) GTEST_SKIP() << "this file system cannot refuse new files here";
  auto write = begin("a.txt");
  ASSERT_TRUE(write);
  EXPECT_EQ(contents("a.txt"), "");  // emptied at the start, as a truncating open does
  ASSERT_TRUE(write->write_all(bytes_of("new")).ok());
  EXPECT_EQ(contents("a.txt"), "new");
  ASSERT_TRUE(write->flush().ok());
  ASSERT_TRUE(write->commit().ok());
  EXPECT_EQ(names(), (std::set<std::string>{"a.txt"}));
  // A new file there is refused as the opening refused it.
  const auto created = system_file_replacer().begin(root_ / "b.txt", {});
  ASSERT_FALSE(created.ok());
  EXPECT_TRUE(created.error().message.ends_with("(os error 13)") ||
              created.error().message.ends_with("(os error 1)"))
      << created.error().message;
}

// Writers replacing one file at once, and a reader beside them: the reader only ever sees one
// writer's complete content, and nothing is left beside the file.
TEST_F(FileReplacement, ConcurrentWritersLeaveOneCompleteContentAndReadersNeverSeeAMix) {
  constexpr std::size_t kSize = 256 * 1024;
  put("shared.bin", std::string(kSize, 'a'));
  std::atomic<bool> writing{true};
  std::atomic<int> mixed{0};
  std::thread reader([&] {
    while (writing.load()) {
      const std::string seen = contents("shared.bin");
      if (seen.size() != kSize || seen.find_first_not_of(seen.front()) != std::string::npos) {
        ++mixed;
      }
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      const std::string content(kSize, static_cast<char>('b' + w));
      for (int round = 0; round < 10; ++round) {
        auto begun = system_file_replacer().begin(root_ / "shared.bin", {});
        if (!begun) continue;
        auto& write = *begun.value();
        if (write.write_all(bytes_of(content)) && write.flush()) (void)write.commit();
      }
    });
  }
  for (auto& writer : writers) writer.join();
  writing = false;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
  const std::string last = contents("shared.bin");
  ASSERT_EQ(last.size(), kSize);
  EXPECT_EQ(last.find_first_not_of(last.front()), std::string::npos);
  EXPECT_NE(last.front(), 'a');
  EXPECT_EQ(names(), (std::set<std::string>{"shared.bin"}));
}

// The exit path with writers at every step: afterwards no new file is left and no target changes
// any more; each target is its old content or a complete new one. Run in a child process, since
// the exit path ends whole-file writes for the rest of the process.
TEST_F(FileReplacement, TheExitPathLeavesNoNewFileAndNoLaterRename) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int kWriters = 4;
  constexpr std::size_t kSize = 1 << 20;
  auto check = [&](const char* when) {
    std::string problems;
    for (const std::string& name : names()) {
      if (std::regex_match(name, kNewFileName)) problems += when + (": left " + name + "\n");
    }
    for (int w = 0; w < kWriters; ++w) {
      const std::string seen = contents("t" + std::to_string(w));
      const bool old = seen == "old";
      const bool whole = seen.size() == kSize && seen.find_first_not_of('n') == std::string::npos;
      if (!old && !whole) problems += when + (": t" + std::to_string(w) + " is a mix\n");
    }
    return problems;
  };
  auto exit_path = [&] {
    for (int w = 0; w < kWriters; ++w) put("t" + std::to_string(w), "old");
    std::atomic<int> begun{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        const std::string content(kSize, 'n');
        for (int round = 0; round < 50; ++round) {
          auto write = system_file_replacer().begin(root_ / ("t" + std::to_string(w)), {});
          if (!write) return;  // refused once the exit path has run
          ++begun;
          if (write.value()->write_all(bytes_of(content)) && write.value()->flush()) {
            (void)write.value()->commit();
          }
        }
      });
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (begun.load() < kWriters && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    abandon_file_replacements();
    std::string problems = check("at once");
    std::vector<std::string> kept;
    for (int w = 0; w < kWriters; ++w) kept.push_back(contents("t" + std::to_string(w)));
    for (auto& writer : writers) writer.join();
    problems += check("after the writers ended");
    for (int w = 0; w < kWriters; ++w) {
      if (contents("t" + std::to_string(w)) != kept[w]) problems += "a target changed later\n";
    }
    if (system_file_replacer().begin(root_ / "t0", {}).ok()) problems += "a later write began\n";
    std::fputs(problems.c_str(), stderr);
    stdfs::remove_all(root_);
    std::_Exit(problems.empty() ? 0 : 1);
  };
  EXPECT_EXIT(exit_path(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvel::platform
