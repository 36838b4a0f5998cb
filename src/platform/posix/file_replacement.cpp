// The POSIX side of the whole-file writes of platform/os_file.h: a new file beside the target,
// written, flushed, then renamed over it. Uses Linux calls (O_PATH, renameat2) where they make it
// simpler.
#ifndef _WIN32

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/os_file.h"
#include "platform/posix/file_descriptor.h"
#include "platform/process.h"
#include "support/mutex.h"

namespace orvel::platform {
namespace {

using posix::FileDescriptor;
using posix::os_error;

constexpr std::size_t kNameMax = 255;  // bytes in one name on Linux file systems
constexpr std::string_view kMarker = ".orvel-write-";
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// ".<target>.orvel-write-<6 letters>": hidden, and telling a user whose file it was and what made
// it. A target name too long for that keeps its start, cut between two characters.
std::string temporary_name(std::string_view target) {
  constexpr std::size_t kRoom = kNameMax - 1 - kMarker.size() - kRandomLetters;
  if (target.size() > kRoom) {
    std::size_t cut = kRoom;
    while (cut > 0 && (static_cast<unsigned char>(target[cut]) & 0xC0) == 0x80) --cut;
    target = target.substr(0, cut);
  }
  std::array<std::uint8_t, kRandomLetters> random{};
  (void)fill_random(random);
  // Distinct within the process even if the system's generator failed; O_EXCL does the rest.
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t mixed = counter.fetch_add(1, std::memory_order_relaxed);
  std::string name = "." + std::string(target) + std::string(kMarker);
  for (const std::uint8_t byte : random) {
    name += kLetters[(byte + mixed) % kLetters.size()];
    mixed /= kLetters.size();
  }
  return name;
}

int open_retrying(const char* path, int flags, mode_t permissions = 0) {
  int descriptor = -1;
  do {
    descriptor = ::open(path, flags, permissions);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Renames `from` to `to` in `folder` unless `to` exists: renameat2's own check where the file
// system has it, else a hard link, which fails just the same on a taken name, else a claim of the
// name by an empty file that the rename then replaces. 0 or the error number.
int rename_keeping_existing(int folder, const char* from, const char* to) {
  if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::linkat(folder, from, folder, to, 0) == 0) {
    (void)::unlinkat(folder, from, 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  const FileDescriptor claim(
      ::openat(folder, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!claim) return errno;
  if (::renameat(folder, from, folder, to) == 0) return 0;
  const int error = errno;
  (void)::unlinkat(folder, to, 0);
  return error;
}

// The new files of the whole-file writes in progress, for the exit path. Making, renaming and
// removing one happen under the lock, so that the exit path finds each either listed or not yet
// made, and once it has closed the list no new file is made and none takes a target's name.
// Writing and flushing happen outside it.
class LiveFiles {
 public:
  struct Made {
    std::uint64_t id = 0;
    FileDescriptor file;
  };

  // A new file in `folder`, named after `target`, listed until renamed or removed. 0 or the error
  // number.
  int make(int folder, std::string_view target, mode_t permissions, Made& out) {
    const support::MutexLock lock(mutex_);
    if (closed_) return ECANCELED;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = temporary_name(target);
      FileDescriptor file(::openat(
          folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, permissions));
      if (!file) {
        if (errno == EEXIST || errno == EINTR) continue;
        return errno;
      }
      out = {.id = ++next_id_, .file = std::move(file)};
      entries_.emplace(out.id, Entry{folder, std::move(name)});
      return 0;
    }
    return EEXIST;
  }

  // The listed file takes the name `target` in its folder. 0 or the error number; ECANCELED once
  // the exit path has removed it.
  int rename(std::uint64_t id, const std::string& target, bool keep_existing) {
    const support::MutexLock lock(mutex_);
    const auto found = entries_.find(id);
    if (closed_ || found == entries_.end()) return ECANCELED;
    const Entry& entry = found->second;
    int error = 0;
    if (keep_existing) {
      error = rename_keeping_existing(entry.folder, entry.name.c_str(), target.c_str());
    } else if (::renameat(entry.folder, entry.name.c_str(), entry.folder, target.c_str()) != 0) {
      error = errno;
    }
    if (error == 0) entries_.erase(found);
    return error;
  }

  // Removes the file unless it was renamed or the exit path removed it already.
  void remove(std::uint64_t id) noexcept {
    const support::MutexLock lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    (void)::unlinkat(found->second.folder, found->second.name.c_str(), 0);
    entries_.erase(found);
  }

  void abandon() noexcept {
    // Tried rather than timed: ThreadSanitizer does not see a timed lock taken.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (true) {
      if (mutex_.try_lock()) break;
      if (std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const support::MutexLock lock(mutex_, std::adopt_lock);
    closed_ = true;
    for (const auto& [id, entry] : entries_) (void)::unlinkat(entry.folder, entry.name.c_str(), 0);
    entries_.clear();
  }

 private:
  struct Entry {
    int folder = -1;  // the write's own descriptor of the folder, open while it is listed
    std::string name;
  };

  support::Mutex mutex_;
  bool closed_ ORVEL_GUARDED_BY(mutex_) = false;
  std::uint64_t next_id_ ORVEL_GUARDED_BY(mutex_) = 0;
  std::map<std::uint64_t, Entry> entries_ ORVEL_GUARDED_BY(mutex_);
};

LiveFiles& live_files() {
  static LiveFiles files;
  return files;
}

// The new file of a regular target, until it takes the target's name.
class NewFileWrite final : public ReplacingWrite {
 public:
  NewFileWrite(FileDescriptor folder, LiveFiles::Made made, std::string target, bool keep_existing)
      : folder_(std::move(folder)),
        file_(std::move(made.file)),
        id_(made.id),
        target_(std::move(target)),
        keep_existing_(keep_existing) {}
  ~NewFileWrite() override {
    if (!committed_) live_files().remove(id_);
  }

  // The replaced file's owner and group (where the process may set them), then its permission
  // bits, which a change of owner may have cleared.
  [[nodiscard]] support::Status keep_metadata_of(const struct stat& old) {
    if (::fchown(file_.get(), old.st_uid, old.st_gid) != 0) {
      (void)::fchown(file_.get(), static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fchmod(file_.get(), old.st_mode & 07777) != 0) return os_error(errno);
    return support::Unit{};
  }

  support::Result<std::size_t> write_some(std::span<const std::uint8_t> bytes) override {
    return posix::write_some_to(file_.get(), bytes);
  }

  support::Status flush() override {
    while (::fsync(file_.get()) != 0) {
      if (errno != EINTR) return os_error(errno);
    }
    return support::Unit{};
  }

  support::Status commit() override {
    if (committed_) return support::Unit{};
    if (const int error = live_files().rename(id_, target_, keep_existing_); error != 0) {
      return os_error(error);
    }
    committed_ = true;
    // The new name onto the disk too. A folder that cannot be flushed (not readable, a file system
    // without it) still holds the complete file under its name, so that is no failure.
    const FileDescriptor listing(::openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing) (void)::fsync(listing.get());
    return support::Unit{};
  }

 private:
  FileDescriptor folder_;
  FileDescriptor file_;
  std::uint64_t id_ = 0;
  std::string target_;
  bool keep_existing_ = false;
  bool committed_ = false;
};

// A target written where it is, as it comes.
class InPlaceWrite final : public ReplacingWrite {
 public:
  explicit InPlaceWrite(FileDescriptor file) : file_(std::move(file)) {}

  support::Result<std::size_t> write_some(std::span<const std::uint8_t> bytes) override {
    return posix::write_some_to(file_.get(), bytes);
  }
  support::Status flush() override { return support::Unit{}; }
  support::Status commit() override { return support::Unit{}; }

 private:
  FileDescriptor file_;
};

// `file` (opened without waiting, for writing) written in place, emptied first if asked.
support::Result<std::unique_ptr<ReplacingWrite>> in_place(FileDescriptor file, bool empty_it) {
  if (empty_it && ::ftruncate(file.get(), 0) != 0) return os_error(errno);
  // O_NONBLOCK only kept the opening from waiting (for a FIFO's other end, say).
  if (::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
    return os_error(errno);
  }
  return std::unique_ptr<ReplacingWrite>(std::make_unique<InPlaceWrite>(std::move(file)));
}

class SystemFileReplacer final : public FileReplacer {
 public:
  support::Result<std::unique_ptr<ReplacingWrite>> begin(const std::filesystem::path& path,
                                                         const ReplaceMode& mode) override {
    // The target as it is now. An existing one is opened for writing, which checks that it may be
    // written exactly as the in-place write did (never waiting for a FIFO's other end).
    FileDescriptor existing;
    struct stat old {};
    if (mode.create_new) {
      if (::lstat(path.c_str(), &old) == 0) return os_error(EEXIST);
      if (errno != ENOENT) return os_error(errno);
    } else {
      existing = FileDescriptor(
          open_retrying(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (existing) {
        if (::fstat(existing.get(), &old) != 0) return os_error(errno);
        if (!S_ISREG(old.st_mode)) return in_place(std::move(existing), false);
      } else if (errno != ENOENT || !mode.create) {
        return os_error(errno);
      }
    }
    const std::string target = path.filename().string();
    if (target.empty() || target == "." || target == "..") return os_error(EISDIR);
    const std::filesystem::path folder_path = path.has_parent_path() ? path.parent_path() : ".";
    FileDescriptor folder(open_retrying(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return os_error(errno);

    // A replaced file's new content stays private until it has the old one's owner and bits; a new
    // file gets the permissions any new file gets.
    LiveFiles::Made made;
    if (const int error = live_files().make(folder.get(), target, existing ? 0600 : 0666, made);
        error != 0) {
      // A folder that takes no new file (not writable, immutable) leaves the old way only: the
      // file itself, emptied and written in place.
      if (existing && (error == EACCES || error == EPERM))
        return in_place(std::move(existing), true);
      return os_error(error);
    }
    auto write =
        std::make_unique<NewFileWrite>(std::move(folder), std::move(made), target, mode.create_new);
    if (existing) {
      if (auto kept = write->keep_metadata_of(old); !kept) return std::move(kept).error();
    }
    return std::unique_ptr<ReplacingWrite>(std::move(write));
  }
};

}  // namespace

FileReplacer& system_file_replacer() {
  static SystemFileReplacer replacer;
  return replacer;
}

void abandon_file_replacements() noexcept {
  live_files().abandon();
}

}  // namespace orvel::platform

#endif  // _WIN32
