#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/ext4_image.h"
#include "common/extended_attributes.h"
#include "common/lock_holder.h"
#include "common/missing_tool.h"
#include "common/piped_child.h"
#include "platform/os_file.h"
#include "platform/posix/file_attributes.h"
#include "platform/posix/file_replacement.h"

namespace orvel::platform {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// A slot number, or six random letters once every slot is taken.
const std::regex kNewFileName(R"(\..*\.orvel-write-([0-3]|[A-Za-z0-9]{6}))");

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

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
  // `write` given `text`, flushed and committed: what the commit answers.
  static support::Result<Commit> write_and_commit(ReplacingWrite& write, const std::string& text) {
    if (auto written = write.write_all(bytes_of(text)); !written) return std::move(written).error();
    if (auto flushed = write.flush(); !flushed) return std::move(flushed).error();
    return write.commit();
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

// A folder that takes no new file while a file in it stays writable, for as long as the value
// lives. For the superuser the folder is immutable; where the temporary folder's file system has
// no such flag (tmpfs, overlayfs), the folder is made on a small ext4 file system of its own, an
// image loop-mounted for the test. For anyone else it is read and search only.
class NoNewFiles {
 public:
  explicit NoNewFiles(const stdfs::path& root) : root_(root) {
    folder_ = root / "locked";
    stdfs::create_directory(folder_);
    if (::geteuid() != 0 || can_be_immutable(folder_)) return;
    const stdfs::path mount_point = root / "mnt";
    stdfs::create_directory(mount_point);
    image_.emplace(root / "ext4.img", mount_point, 16 << 20);
    why_ = image_->missing();
    if (!why_.empty()) return;
    folder_ = mount_point / "locked";
    stdfs::create_directory(folder_);
    if (!can_be_immutable(folder_)) why_ = "an immutable flag on ext4";
  }
  ~NoNewFiles() {
    if (descriptor_ >= 0) {
      (void)::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags_);
      ::close(descriptor_);
    } else if (::geteuid() != 0) {
      (void)::chmod(folder_.c_str(), 0700);
    }
    if (image_) {
      std::error_code ignored;
      stdfs::remove_all(folder_, ignored);
    }
  }
  NoNewFiles(const NoNewFiles&) = delete;
  NoNewFiles& operator=(const NoNewFiles&) = delete;

  // The folder, writable until lock().
  [[nodiscard]] const stdfs::path& folder() const { return folder_; }
  // What is missing to make it, or empty.
  [[nodiscard]] const std::string& missing() const { return why_; }

  // Takes new files away from the folder; false when that failed.
  [[nodiscard]] bool lock() {
    if (!why_.empty()) return false;
    if (::geteuid() != 0) return ::chmod(folder_.c_str(), 0555) == 0;
    descriptor_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor_ < 0 || ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags_) != 0) return false;
    int immutable = flags_ | FS_IMMUTABLE_FL;
    return ::ioctl(descriptor_, FS_IOC_SETFLAGS, &immutable) == 0;
  }

 private:
  static bool can_be_immutable(const stdfs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool can = false;
    if (descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
      int immutable = flags | FS_IMMUTABLE_FL;
      can = ::ioctl(descriptor, FS_IOC_SETFLAGS, &immutable) == 0;
      if (can) (void)::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    }
    if (descriptor >= 0) ::close(descriptor);
    return can;
  }

  stdfs::path root_;
  stdfs::path folder_;
  std::optional<tests::Ext4Image> image_;  // unmounted after the folder is emptied
  std::string why_;
  int descriptor_ = -1;
  int flags_ = 0;
};

TEST_F(FileReplacement, AFolderThatTakesNoNewFileHasItsFileWrittenInPlace) {
  NoNewFiles locked(root_);
  if (!locked.missing().empty()) ORVEL_MISSING_TOOL(locked.missing());
  const stdfs::path file = locked.folder() / "a.txt";
  std::ofstream(file) << "old content";
  ASSERT_TRUE(locked.lock()) << "the folder still takes new files";
  auto begun = system_file_replacer().begin(file, {});
  ASSERT_TRUE(begun.ok()) << begun.error().message;
  const auto read = [&file] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto& write = *begun.value();
  EXPECT_EQ(read(), "");  // emptied at the start, as a truncating open does
  ASSERT_TRUE(write.write_all(bytes_of("new")).ok());
  EXPECT_EQ(read(), "new");
  ASSERT_TRUE(write.flush().ok());
  const auto committed = write.commit();
  ASSERT_TRUE(committed.ok());
  EXPECT_EQ(committed.value(), Commit::done);
  std::set<std::string> inside;
  for (const auto& entry : stdfs::directory_iterator(locked.folder())) {
    inside.insert(entry.path().filename().string());
  }
  EXPECT_EQ(inside, (std::set<std::string>{"a.txt"}));
  // A new file there is refused as the opening refused it.
  const auto created = system_file_replacer().begin(locked.folder() / "b.txt", {});
  ASSERT_FALSE(created.ok());
  EXPECT_TRUE(created.error().message.ends_with("(os error 13)") ||
              created.error().message.ends_with("(os error 1)"))
      << created.error().message;
}

// Where the system refuses the rename for who owns the file or how it is mounted, the commit
// changes nothing and says so; the write in place then gives the file the content, keeping the
// file itself (owner, permissions, identity), and the new file goes. Other refusals fail.
TEST_F(FileReplacement, ARenameRefusedForOwnerOrMountLeavesTheWriteToTheFileItself) {
  int refusal = 0;
  const auto files = posix::file_replacer_renaming_with(
      [&refusal](int, const char*, const char*) { return refusal; });
  for (const int error : {EPERM, EBUSY, EXDEV}) {
    put("a.txt", "old content");
    ASSERT_EQ(::chmod((root_ / "a.txt").c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(::stat((root_ / "a.txt").c_str(), &before), 0);
    refusal = error;
    auto begun = files->begin(root_ / "a.txt", {});
    ASSERT_TRUE(begun.ok()) << begun.error().message;
    auto& write = *begun.value();
    const auto committed = write_and_commit(write, "new");
    ASSERT_TRUE(committed.ok()) << error << ": " << committed.error().message;
    EXPECT_EQ(committed.value(), Commit::write_in_place) << error;
    EXPECT_EQ(contents("a.txt"), "old content") << error;
    EXPECT_EQ(names().size(), 2u) << error;  // the new file waits for the write in place
    // The look at the file's locks before the rename took none that stays.
    EXPECT_TRUE(tests::third_gets_lock(root_ / "a.txt", tests::LockHolder::Kind::flock_exclusive))
        << error;
    ASSERT_TRUE(write.write_in_place(bytes_of("new")).ok()) << error;
    EXPECT_EQ(contents("a.txt"), "new") << error;
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt"})) << error;
    struct stat after {};
    ASSERT_EQ(::stat((root_ / "a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << error;
    EXPECT_EQ(after.st_mode & 07777, 0604u) << error;
  }

  // A new file has no old one to write in place; other refusals are failures. Either way the
  // target stays and the new file goes.
  for (const auto& [error, name] : std::vector<std::pair<int, std::string>>{
           {EPERM, "fresh.txt"}, {ENOSPC, "a.txt"}, {EIO, "a.txt"}}) {
    refusal = error;
    auto begun = files->begin(root_ / name, {});
    ASSERT_TRUE(begun.ok()) << begun.error().message;
    ASSERT_TRUE(begun.value()->write_all(bytes_of("newer")).ok());
    const auto committed = begun.value()->commit();
    ASSERT_FALSE(committed.ok()) << name << " " << error;
    EXPECT_EQ(committed.error().message, os_error_text(error));
    begun.value().reset();
    EXPECT_EQ(contents("a.txt"), "new");
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt"})) << name << " " << error;
  }
}

// An access ACL as the system keeps it in "system.posix_acl_access" (and a folder's default ACL
// in "system.posix_acl_default"): a version, then tag, permissions and id of each entry.
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id = 0xFFFFFFFF;  // none: the owner's, the group's, the mask's, the others'
};
std::string acl_value(std::initializer_list<AclEntry> entries) {
  std::string value;
  const auto put = [&value](auto number) {
    value.append(reinterpret_cast<const char*>(&number), sizeof number);
  };
  put(std::uint32_t{2});
  for (const AclEntry& entry : entries) {
    put(entry.tag);
    put(entry.permissions);
    put(entry.id);
  }
  return value;
}
constexpr std::uint16_t kOwnerEntry = 0x01, kUserEntry = 0x02, kGroupEntry = 0x04,
                        kNamedGroupEntry = 0x08, kMaskEntry = 0x10, kOtherEntry = 0x20;

// A file that the new file can be made the same as in everything but content takes its place,
// with its extended attributes and its ACL (whose mask is the group's permission bits) as they
// were; a file without them gets none, not even the ACL its new file took from the folder's
// default ACL.
TEST_F(FileReplacement, AReplacedFileKeepsItsAttributesAndACLAndTakesNoneFromItsFolder) {
  put("plain.txt", "old");
  put("kept.txt", "old");
  const std::string acl = acl_value({{kOwnerEntry, 6},
                                     {kUserEntry, 6, 4242},
                                     {kGroupEntry, 4},
                                     {kNamedGroupEntry, 4, 4301},
                                     {kMaskEntry, 6},
                                     {kOtherEntry, 0}});
  const std::string kept = (root_ / "kept.txt").string();
  ASSERT_EQ(::chmod(kept.c_str(), 0660), 0);
  for (const auto& [name, value] :
       std::map<std::string, std::string>{{"user.origin", "downloaded"},
                                          {"user.bytes", std::string("\0\x01\xff", 3)},
                                          {"system.posix_acl_access", acl}}) {
    if (::setxattr(kept.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
      ORVEL_MISSING_TOOL("a temporary folder with extended attributes and ACLs (" + name + ": " +
                         std::strerror(errno) + ")");
    }
  }
  const std::string folder_default = acl_value({{kOwnerEntry, 7},
                                                {kUserEntry, 7, 4242},
                                                {kGroupEntry, 5},
                                                {kMaskEntry, 7},
                                                {kOtherEntry, 5}});
  ASSERT_EQ(::setxattr(root_.c_str(), "system.posix_acl_default", folder_default.data(),
                       folder_default.size(), 0),
            0)
      << std::strerror(errno);

  for (const std::string name : {"plain.txt", "kept.txt"}) {
    struct stat before {};
    ASSERT_EQ(::stat((root_ / name).c_str(), &before), 0);
    const auto attributes_before = tests::extended_attributes(root_ / name);
    auto write = begin(name);
    ASSERT_TRUE(write);
    const auto committed = write_and_commit(*write, "new");
    ASSERT_TRUE(committed.ok()) << committed.error().message;
    EXPECT_EQ(committed.value(), Commit::done) << name;
    struct stat after {};
    ASSERT_EQ(::stat((root_ / name).c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << name << ": not replaced";
    EXPECT_EQ(after.st_mode, before.st_mode) << name;
    EXPECT_EQ(tests::extended_attributes(root_ / name), attributes_before) << name;
    EXPECT_EQ(contents(name), "new");
  }
  EXPECT_EQ(tests::extended_attributes(root_ / "kept.txt").at("system.posix_acl_access"), acl);
  EXPECT_EQ(names(), (std::set<std::string>{"kept.txt", "plain.txt"}));
}

// A file with more than one name keeps them all: the new file never takes one of them, and the
// file itself gets the content once it is complete, as every name shows.
TEST_F(FileReplacement, AFileWithOtherNamesIsWrittenInPlaceOnceTheContentIsComplete) {
  put("a.txt", "old content");
  stdfs::create_hard_link(root_ / "a.txt", root_ / "b.txt");
  auto write = begin("a.txt");
  ASSERT_TRUE(write);
  const auto committed = write_and_commit(*write, "new");
  ASSERT_TRUE(committed.ok()) << committed.error().message;
  EXPECT_EQ(committed.value(), Commit::write_in_place);
  EXPECT_EQ(contents("a.txt"), "old content");
  ASSERT_TRUE(write->write_in_place(bytes_of("new")).ok());
  EXPECT_EQ(contents("a.txt"), "new");
  EXPECT_EQ(contents("b.txt"), "new");
  EXPECT_EQ(stdfs::hard_link_count(root_ / "a.txt"), 2u);
  EXPECT_EQ(names(), (std::set<std::string>{"a.txt", "b.txt"}));
}

// The new file is asked only for the changes it needs: no owner where it has the old one's already,
// no permission bits where they are the same. A file system that refuses every change of owner
// (here a call that always answers EPERM, as a FUSE mount with chown denied does) still replaces
// a file of the writer's own; where a change that is needed is refused, the file is written in
// place and keeps what it had; any other failure of it fails the write.
TEST_F(FileReplacement, OnlyChangesTheNewFileNeedsAreAskedForAndARefusedOneGoesInPlace) {
  struct Case {
    const char* what;
    mode_t mode;
    bool other_owner;  // the file belongs to another user (the superuser only)
    int mode_answer;   // what changing the permission bits answers
    std::vector<std::string> asked;
    const char* outcome;  // "replaced", "in place" or the failure text
  };
  const std::vector<Case> cases = {
      {"the writer's own, bits as a new file's", 0600, false, 0, {}, "replaced"},
      {"the writer's own, other bits", 0644, false, 0, {"mode 644"}, "replaced"},
      {"bits refused", 0644, false, EPERM, {"mode 644"}, "in place"},
      {"bits not supported", 0604, false, EOPNOTSUPP, {"mode 604"}, "in place"},
      {"bits failing", 0644, false, EIO, {"mode 644"}, "Input/output error (os error 5)"},
      {"another user's", 0600, true, 0, {"owner 4242:4242"}, "in place"},
  };
  std::vector<std::string> asked;
  int mode_answer = 0;
  const auto files = posix::file_replacer_with(
      {.change_owner =
           [&asked](int, uid_t owner, gid_t group) {
             asked.push_back("owner " + std::to_string(owner) + ":" + std::to_string(group));
             return EPERM;
           },
       .change_mode =
           [&](int file, mode_t mode) {
             char octal[8];
             std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
             asked.push_back(std::string("mode ") + octal);
             if (mode_answer != 0) return mode_answer;
             return ::fchmod(file, mode) == 0 ? 0 : errno;
           }});
  for (const Case& c : cases) {
    if (c.other_owner && ::geteuid() != 0) continue;  // only the superuser gives files away
    put("a.txt", "old content");
    const std::string path = (root_ / "a.txt").string();
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    asked.clear();
    mode_answer = c.mode_answer;
    std::string outcome;
    auto begun = files->begin(root_ / "a.txt", {});
    if (!begun) {
      outcome = begun.error().message;
    } else {
      auto& write = *begun.value();
      const auto committed = write_and_commit(write, "new");
      ASSERT_TRUE(committed.ok()) << c.what << ": " << committed.error().message;
      outcome = committed.value() == Commit::done ? "replaced" : "in place";
      if (committed.value() == Commit::write_in_place) {
        EXPECT_EQ(contents("a.txt"), "old content") << c.what;
        ASSERT_TRUE(write.write_in_place(bytes_of("new")).ok()) << c.what;
      }
    }
    begun = support::Error{};
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(contents("a.txt"), outcome.find("error") == std::string::npos ? "new" : "old content")
        << c.what;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
    EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
    EXPECT_EQ(after.st_ino != before.st_ino, outcome == "replaced") << c.what;
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt"})) << c.what;
  }
}

// An attribute the new file already has with the old file's value is not set again, so one the
// writer may read but not set (a file capability, for a process without CAP_SETFCAP) is no reason
// to leave the rename when it is the same on both; a differing one still is. Run as another user
// in a child process.
TEST_F(FileReplacement, AnAttributeTheNewFileHasAlreadyIsNotSetAgain) {
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to set a file capability)");
  constexpr uid_t kWriter = 65534;
  const auto capability = [](std::uint32_t permitted) {
    vfs_cap_data data{};
    data.magic_etc = VFS_CAP_REVISION_2;
    data.data[0].permitted = permitted;
    return std::string(reinterpret_cast<const char*>(&data), XATTR_CAPS_SZ_2);
  };
  const std::string same = capability(1u << CAP_NET_BIND_SERVICE);
  struct Case {
    const char* what;
    std::string to;  // the capability `to` has already
    posix::AttributeCopy outcome;
  };
  const std::vector<Case> cases = {
      {"the same value", same, posix::AttributeCopy::unchanged},
      {"another value", capability(1u << CAP_CHOWN), posix::AttributeCopy::failed}};
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const Case& c : cases) {
    for (const char* name : {"from", "to"}) {
      put(name, "x");
      ASSERT_EQ(::chown((root_ / name).c_str(), kWriter, kWriter), 0);
      const std::string& value = std::string_view(name) == "from" ? same : c.to;
      ASSERT_EQ(
          ::setxattr((root_ / name).c_str(), "security.capability", value.data(), value.size(), 0),
          0)
          << std::strerror(errno);
    }
    const auto as_writer = [&] {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kWriter, kWriter, kWriter) != 0 ||
          ::setresuid(kWriter, kWriter, kWriter) != 0) {
        std::_Exit(100);
      }
      const int from = ::open((root_ / "from").c_str(), O_RDONLY);
      const int to = ::open((root_ / "to").c_str(), O_WRONLY);
      if (from < 0 || to < 0) std::_Exit(101);
      std::_Exit(static_cast<int>(posix::copy_extended_attributes(from, to)));
    };
    EXPECT_EXIT(as_writer(), ::testing::ExitedWithCode(static_cast<int>(c.outcome)), "") << c.what;
  }
}

// Another program's lock belongs to the file, not to its name: a file that another process holds
// a lock on (flock or fcntl, shared or exclusive, on any part of it), whether taken before the
// write began or while it wrote, is written in place once the new content is complete, as the
// plain write would write it. The lock still holds afterwards (a third program does not get it),
// and the holder's update under its lock lands in the file the name leads to. A file nobody locks
// is replaced, and the look at its locks leaves none behind.
TEST_F(FileReplacement, AFileAnotherProgramLocksIsWrittenInPlaceAndTheLockKeepsItsMeaning) {
  using Kind = tests::LockHolder::Kind;
  struct Case {
    const char* what;
    Kind kind;
    bool during;  // locked once the write has begun
  };
  const std::vector<Case> cases = {
      {"flock, exclusive", Kind::flock_exclusive, false},
      {"flock, shared", Kind::flock_shared, false},
      {"flock taken while the write runs", Kind::flock_exclusive, true},
      {"fcntl write lock", Kind::fcntl_write, false},
      {"fcntl read lock on four bytes", Kind::fcntl_read_range, false},
      {"fcntl lock taken while the write runs", Kind::fcntl_write, true},
      {"open file description lock", Kind::ofd_write, false},
  };
  const std::string content = "the new content, longer than the old";
  for (const Case& c : cases) {
    put("a.txt", "old content");
    const stdfs::path file = root_ / "a.txt";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    std::optional<tests::LockHolder> holder;
    if (!c.during) holder.emplace(file, c.kind);
    auto write = begin("a.txt");
    ASSERT_TRUE(write);
    if (c.during) holder.emplace(file, c.kind);
    ASSERT_TRUE(holder->holds()) << c.what;
    const auto committed = write_and_commit(*write, content);
    ASSERT_TRUE(committed.ok()) << c.what << ": " << committed.error().message;
    ASSERT_EQ(committed.value(), Commit::write_in_place) << c.what;
    EXPECT_EQ(contents("a.txt"), "old content") << c.what;
    ASSERT_TRUE(write->write_in_place(bytes_of(content)).ok()) << c.what;
    write.reset();
    EXPECT_FALSE(tests::third_gets_lock(file, c.kind)) << c.what << ": the lock no longer holds";
    ASSERT_TRUE(holder->update()) << c.what;
    EXPECT_FALSE(tests::third_gets_lock(file, c.kind)) << c.what << ": the lock no longer holds";
    EXPECT_TRUE(holder->end()) << c.what;
    EXPECT_EQ(contents("a.txt"), "UPDATED!" + content.substr(8)) << c.what;
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt"})) << c.what;
  }

  // Nobody's lock: replaced, and the look took none that stays on the old file while the write
  // still holds it open (nor one of this process's fcntl locks, which any descriptor of the file
  // would end when closed); nor does the new file, now under the name, keep the lock it held while
  // it was being written.
  put("a.txt", "old content");
  const int old_file = ::open((root_ / "a.txt").c_str(), O_RDWR);
  ASSERT_GE(old_file, 0);
  auto write = begin("a.txt");
  ASSERT_TRUE(write);
  const auto committed = write_and_commit(*write, content);
  ASSERT_TRUE(committed.ok()) << committed.error().message;
  EXPECT_EQ(committed.value(), Commit::done);
  EXPECT_EQ(contents("a.txt"), content);
  EXPECT_TRUE(tests::third_gets_lock(root_ / "a.txt", Kind::flock_exclusive));
  EXPECT_EQ(::flock(old_file, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  EXPECT_EQ(::fcntl(old_file, F_OFD_SETLK, &range), 0) << std::strerror(errno);
  ::close(old_file);
}

// A write that goes in place and finds that the name no longer leads to the file it opened
// (another program saved the file by a rename of its own, or removed it, while the new content
// was written) answers so and changes nothing: neither the file now under the name nor the one it
// opened.
TEST_F(FileReplacement, AWriteInPlaceWhoseFileWasReplacedMeanwhileFailsAndChangesNothing) {
  struct Case {
    const char* what;
    const char* under_the_name;  // what the name holds afterwards
  };
  for (const Case& c : {Case{"saved by another program", "theirs"}, Case{"removed", "<missing>"}}) {
    put("a.txt", "old content");
    const int opened = ::open((root_ / "a.txt").c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    const bool saved = std::string_view(c.under_the_name) != "<missing>";
    // Happens while the write's new content is complete, right before its rename, which the
    // system then refuses as for a file mounted over the target.
    const auto files =
        posix::file_replacer_renaming_with([&](int folder, const char*, const char*) {
          if (saved) {
            put("theirs.tmp", "theirs");
            (void)::renameat(folder, "theirs.tmp", folder, "a.txt");
          } else {
            (void)::unlinkat(folder, "a.txt", 0);
          }
          return EBUSY;
        });
    auto begun = files->begin(root_ / "a.txt", {});
    ASSERT_TRUE(begun.ok()) << begun.error().message;
    auto& write = *begun.value();
    const auto committed = write_and_commit(write, "new");
    ASSERT_TRUE(committed.ok()) << committed.error().message;
    ASSERT_EQ(committed.value(), Commit::write_in_place) << c.what;
    const auto written = write.write_in_place(bytes_of("new"));
    ASSERT_FALSE(written.ok()) << c.what;
    EXPECT_EQ(written.error().message, "the file was replaced while it was being written")
        << c.what;
    begun.value().reset();
    EXPECT_EQ(contents("a.txt"), c.under_the_name) << c.what;
    std::string old(32, '\0');
    old.resize(
        static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(opened, old.data(), old.size(), 0))));
    ::close(opened);
    EXPECT_EQ(old, "old content") << c.what;
    EXPECT_EQ(names(), saved ? std::set<std::string>{"a.txt"} : std::set<std::string>{}) << c.what;
  }
}

// The superuser mounts a file over the target, as a container's bind mount does: the rename over
// a mount point is refused (EBUSY) and the mounted file gets the content in place.
TEST_F(FileReplacement, AFileMountedOverTheTargetIsWrittenInPlace) {
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to mount a file)");
  put("source.txt", "old content");
  put("a.txt", "");
  ASSERT_EQ(
      ::mount((root_ / "source.txt").c_str(), (root_ / "a.txt").c_str(), nullptr, MS_BIND, nullptr),
      0)
      << std::strerror(errno);
  auto begun = system_file_replacer().begin(root_ / "a.txt", {});
  ASSERT_TRUE(begun.ok()) << begun.error().message;
  auto& write = *begun.value();
  const auto committed = write_and_commit(write, "new");
  ASSERT_TRUE(committed.ok()) << committed.error().message;
  EXPECT_EQ(committed.value(), Commit::write_in_place);
  ASSERT_TRUE(write.write_in_place(bytes_of("new")).ok());
  begun.value().reset();
  EXPECT_EQ(contents("a.txt"), "new");
  ASSERT_EQ(::umount2((root_ / "a.txt").c_str(), MNT_DETACH), 0);
  EXPECT_EQ(contents("source.txt"), "new");
  EXPECT_EQ(names(), (std::set<std::string>{"a.txt", "source.txt"}));
}

// In a sticky folder a process that is not the superuser and cannot give the new file the old
// one's owner writes the file in place, without trying the rename: a refused one would answer
// EPERM, and one the folder's owner may make would hand another user's file to it. Run as another
// user in a child process.
TEST_F(FileReplacement, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to own files as other users)");
  constexpr uid_t kWriter = 65534;
  constexpr uid_t kOwner = 4242;
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const uid_t folder_owner : {uid_t{0}, kWriter}) {
    const stdfs::path folder = root_ / ("sticky-" + std::to_string(folder_owner));
    stdfs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), folder_owner, folder_owner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const stdfs::path file = folder / "shared.txt";
    std::ofstream(file) << "old content";
    ASSERT_EQ(::chown(file.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    const auto as_writer = [&] {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kWriter, kWriter, kWriter) != 0 ||
          ::setresuid(kWriter, kWriter, kWriter) != 0) {
        std::_Exit(2);
      }
      auto begun = system_file_replacer().begin(file, {});
      if (!begun) std::_Exit(3);
      auto& write = *begun.value();
      if (!write.write_all(bytes_of("new")) || !write.flush()) std::_Exit(4);
      const auto committed = write.commit();
      if (!committed || committed.value() != Commit::write_in_place) std::_Exit(5);
      if (!write.write_in_place(bytes_of("new"))) std::_Exit(6);
      std::_Exit(0);
    };
    EXPECT_EXIT(as_writer(), ::testing::ExitedWithCode(0), "") << folder_owner;
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new") << folder_owner;
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kOwner) << folder_owner;
    EXPECT_EQ(after.st_mode & 07777, 0666u) << folder_owner;
    std::set<std::string> inside;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
      inside.insert(entry.path().filename().string());
    }
    EXPECT_EQ(inside, (std::set<std::string>{"shared.txt"})) << folder_owner;
  }
}

// A write of `target` running in a process of its own, so that only the lock of its new file keeps
// other processes' writes from taking that file for a leftover. It holds the write until it is
// ended (or this goes), then abandons it, which removes the file.
class WriteInAnotherProcess {
 public:
  explicit WriteInAnotherProcess(const stdfs::path& target)
      : child_([&target](int from_test, int to_test) {
          auto begun = system_file_replacer().begin(target, {});
          if (!begun || !begun.value()->write_all(bytes_of("running"))) return 1;
          char byte = 'r';
          if (::write(to_test, &byte, 1) != 1) return 2;
          (void)::read(from_test, &byte, 1);
          begun.value().reset();
          return 0;
        }),
        started_(child_.receive()) {}
  WriteInAnotherProcess(const WriteInAnotherProcess&) = delete;
  WriteInAnotherProcess& operator=(const WriteInAnotherProcess&) = delete;
  ~WriteInAnotherProcess() { (void)end(); }

  // Whether its write began and holds its new file.
  [[nodiscard]] bool started() const { return started_; }

  // Ends the write; true when the process abandoned it and exited cleanly.
  bool end() {
    (void)child_.send('e');
    return child_.wait();
  }

 private:
  tests::PipedChild child_;
  bool started_ = false;
};

// What earlier writes of the same file left: the next write removes the new file of a write whose
// process ended without tidying up (killed), and leaves the new file of a write still running in
// another process (whose lock is held: this process's list of its own writes does not name it),
// the leftovers of other files and names no write of the file makes.
TEST_F(FileReplacement, AWriteRemovesTheLeftoversOfKilledWritesOfItsFileOnly) {
  put("a.txt", "old");
  WriteInAnotherProcess running(root_ / "a.txt");
  ASSERT_TRUE(running.started());
  // A writer that ends in the middle of its write, as a killed process would.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    auto begun = system_file_replacer().begin(root_ / "a.txt", {});
    if (begun && begun.value()->write_all(bytes_of("half a"))) ::_exit(0);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The running write has the first slot; the killed one, which left the running one's file, the
  // second.
  EXPECT_EQ(names(),
            (std::set<std::string>{"a.txt", ".a.txt.orvel-write-0", ".a.txt.orvel-write-1"}));
  put(".a.txt.orvel-write-3", "killed earlier");
  const std::set<std::string> kept = {".b.txt.orvel-write-0", ".a.txt.orvel-write-k3Xq9Z",
                                      ".a.txt.orvel-write-7"};
  for (const std::string& name : kept) put(name, "not a killed write of a.txt in a slot");

  auto next = begin("a.txt");
  ASSERT_TRUE(next);
  ASSERT_TRUE(next->write_all(bytes_of("new")).ok());
  ASSERT_TRUE(next->flush().ok());
  ASSERT_TRUE(next->commit().ok());
  std::set<std::string> expected = kept;
  expected.insert({"a.txt", ".a.txt.orvel-write-0"});
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(contents("a.txt"), "new");
  EXPECT_EQ(contents(".a.txt.orvel-write-0"), "running");
  EXPECT_TRUE(running.end());
  expected.erase(".a.txt.orvel-write-0");
  EXPECT_EQ(names(), expected);
}

// Writers replacing one file at once, and a reader beside them: the reader only ever sees one
// writer's complete content, and nothing is left beside the file.
TEST_F(FileReplacement, ConcurrentWritersLeaveOneCompleteContentAndReadersNeverSeeAMix) {
  constexpr std::size_t kSize = 256 * 1024;
  put("shared.bin", std::string(kSize, 'a'));
  std::atomic<bool> writing{true};
  std::atomic<int> mixed{0};
  std::atomic<int> in_place{0};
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
        if (!write.write_all(bytes_of(content)) || !write.flush()) continue;
        // Each other's new files and looks at locks are no program's lock on the file: none goes
        // in place over a file that still has the name (a file another write replaced between
        // this one's opening and its look answers so, and its write in place is refused).
        const auto committed = write.commit();
        if (committed && committed.value() == Commit::write_in_place &&
            write.write_in_place(bytes_of(content))) {
          ++in_place;
        }
      }
    });
  }
  for (auto& writer : writers) writer.join();
  writing = false;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_EQ(in_place.load(), 0);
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

// A write that must go in place and has not started when the exit path runs never starts: the
// file keeps its old content and the new file is gone.
TEST_F(FileReplacement, TheExitPathRefusesAWriteInPlaceThatHasNotStarted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto exit_path = [&] {
    put("a.txt", "old");
    const auto files =
        posix::file_replacer_renaming_with([](int, const char*, const char*) { return EBUSY; });
    auto begun = files->begin(root_ / "a.txt", {});
    std::string problems;
    if (!begun) std::_Exit(2);
    auto& write = *begun.value();
    const auto committed = write.write_all(bytes_of("new")) ? write.commit() : support::Error{};
    if (!committed || committed.value() != Commit::write_in_place) problems += "no fallback\n";
    abandon_file_replacements();
    const auto written = write.write_in_place(bytes_of("new"));
    if (written || written.error().message != "Operation canceled (os error 125)") {
      problems += "the write in place was not refused\n";
    }
    if (contents("a.txt") != "old") problems += "the file changed\n";
    if (names() != std::set<std::string>{"a.txt"}) problems += "a new file is left\n";
    std::fputs(problems.c_str(), stderr);
    stdfs::remove_all(root_);
    std::_Exit(problems.empty() ? 0 : 1);
  };
  EXPECT_EXIT(exit_path(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvel::platform
