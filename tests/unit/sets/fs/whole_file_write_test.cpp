/*
 * Checks how write_whole_file replaces a file's contents using FailingFileReplacer.
 * refuse_rename_with makes the final rename fail with a chosen errno, and fail_at makes a named
 * step fail. For EPERM, EBUSY and EXDEV on an existing file, the content is written into the file
 * itself, keeping its inode and mode and leaving no other file in the folder. Other errnos, or a
 * file that does not exist yet, fail under WriteStep::write and leave the folder as it was.
 */
#include "sets/fs/whole_file_write.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fakes/failing_file_replacer.h"

namespace orvel::sets::fs {
namespace {

namespace stdfs = std::filesystem;

class WholeFileWrite : public ::testing::Test {
 protected:
  WholeFileWrite() {
    std::string pattern = (stdfs::temp_directory_path() / "orvel-whole-XXXXXX").string();
    // canonical resolves any link in the temporary folder's path.
    root_ = stdfs::canonical(::mkdtemp(pattern.data()));
  }
  ~WholeFileWrite() override { stdfs::remove_all(root_); }

  // If the file cannot be opened, the stream fails and the result is empty.
  std::string contents(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Used to prove that no side file is left in the folder.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : stdfs::directory_iterator(root_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  // Returns nullopt when the write succeeds.
  std::optional<WriteFailure> write(const std::string& name, const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return write_whole_file(files_, root_ / name, {}, bytes);
  }

  stdfs::path root_;
  fakes::FailingFileReplacer files_;
};

// A rename refused for who owns the file or how it is mounted: the file itself takes the whole
// content once it has been written and flushed beside it, and stays the same file.
TEST_F(WholeFileWrite, ARenameRefusedForOwnerOrMountWritesTheFileInPlace) {
  for (const int error : {EPERM, EBUSY, EXDEV}) {
    // The old text is longer than "new", so an in-place write that did not cut the file short
    // would leave old bytes after it.
    std::ofstream(root_ / "a.txt") << "old content, longer than the new";
    ASSERT_EQ(::chmod((root_ / "a.txt").c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat((root_ / "a.txt").c_str(), &before), 0);
    files_.refuse_rename_with = error;
    const auto failure = write("a.txt", "new");
    EXPECT_FALSE(failure) << error << ": " << failure->error.message;
    EXPECT_EQ(contents("a.txt"), "new") << error;
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt"})) << error;
    struct stat after {};
    ASSERT_EQ(::stat((root_ / "a.txt").c_str(), &after), 0);
    // The same inode shows the file was overwritten, not replaced by a renamed copy.
    EXPECT_EQ(after.st_ino, before.st_ino) << error;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u) << error;
  }
}

// Any other refusal, or a new file, fails the write and leaves everything as it was; a write in
// place that fails is answered with its failure.
TEST_F(WholeFileWrite, OtherRefusalsFailAndAFailingWriteInPlaceIsAnswered) {
  std::ofstream(root_ / "a.txt") << "old";
  struct Case {
    std::string name;
    int refusal;
    std::string file;
  };
  for (const Case& c : std::vector<Case>{{"a full disk", ENOSPC, "a.txt"},
                                         {"an I/O error", EIO, "a.txt"},
                                         {"a new file refused", EPERM, "new.txt"}}) {
    files_.refuse_rename_with = c.refusal;
    const auto failure = write(c.file, "new");
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->step, WriteStep::write) << c.name;
    EXPECT_EQ(failure->error.message, platform::os_error_text(c.refusal)) << c.name;
    EXPECT_EQ(contents("a.txt"), "old") << c.name;
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt"})) << c.name;
  }

  // EPERM leads to the in-place write, which the fake then fails; its error is reported under the
  // same write step.
  files_.refuse_rename_with = EPERM;
  files_.fail_at = fakes::FailingFileReplacer::Step::write_in_place;
  const auto failure = write("a.txt", "new");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, WriteStep::write);
  EXPECT_EQ(failure->error.message, "No space left on device (os error 28)");
  EXPECT_EQ(names(), (std::set<std::string>{"a.txt"}));
}

}  // namespace
}  // namespace orvel::sets::fs
