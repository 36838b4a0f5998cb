// The POSIX side of the whole-file writes of platform/os_file.h: a new file beside the target,
// written, flushed, then renamed over it. Uses Linux calls (O_PATH, renameat2) where they make it
// simpler.
#ifndef _WIN32

#include "platform/posix/file_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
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
#include "platform/posix/file_attributes.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_locks.h"
#include "platform/posix/name_fitting.h"
#include "platform/posix/rename_noreplace.h"
#include "platform/process.h"
#include "support/mutex.h"

namespace orvel::platform {
namespace {

using posix::FileDescriptor;
using posix::os_error;

constexpr std::string_view kMarker = ".orvel-write-";
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// ".<target>.orvel-write-": the start of the names of the new files of `target`, telling a user
// whose file it was and what made it. A target name too long for that and the random letters is
// cut to fit (posix::fitted_name).
std::string temporary_prefix(std::string_view target) {
  constexpr std::size_t kRoom = posix::kNameMax - 1 - kMarker.size() - kRandomLetters;
  return "." + posix::fitted_name(target, kRoom) + std::string(kMarker);
}

// A new file is named after its target with a slot number ("0" to "3"), so that the next write of
// the same target finds what a killed write left without reading the folder: the first slot it
// tries is taken. Looking costs nothing while the slot is free; a taken slot is looked at, freed if
// its write is gone, and otherwise the next one is tried. When every slot is taken (more writes of
// one file at once, or names some other user holds in a shared folder) the name ends in six random
// letters instead, which nothing looks for.
constexpr int kSlots = 4;

std::string slot_name(std::string_view prefix, int slot) {
  return std::string(prefix) + static_cast<char>('0' + slot);
}

// The prefix and six random letters: hidden, and never the name of another write's new file.
std::string random_name(std::string_view prefix) {
  std::array<std::uint8_t, kRandomLetters> random{};
  (void)fill_random(random);
  // Distinct within the process even if the system's generator failed; O_EXCL does the rest.
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t mixed = counter.fetch_add(1, std::memory_order_relaxed);
  std::string name(prefix);
  for (const std::uint8_t byte : random) {
    name += kLetters[(byte + mixed) % kLetters.size()];
    mixed /= kLetters.size();
  }
  return name;
}

// Every write holds an exclusive lock on its new file for as long as the file has its name, so
// that a lock taken without waiting tells a file whose process was killed from one still being
// written. True once `file` is locked, or where the file system has no locks (its new files are
// then never taken for leftovers); false when a cleaner took the file first and removes it.
bool lock_as_written(int file) {
  if (::flock(file, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK && errno != EINTR;
  // A cleaner may have locked and removed the name between its making and the lock.
  struct stat status {};
  return ::fstat(file, &status) == 0 && status.st_nlink > 0;
}

// Whether `name` in `folder` is the file `status` describes.
bool names_file(int folder, const std::string& name, const struct stat& status) {
  struct stat named {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == status.st_dev && named.st_ino == status.st_ino;
}

// Removes `name` in `folder` when it is a regular file whose lock nobody holds: its write's
// process was killed. Opened for writing where it can be, since some network file systems lock
// only files open for writing. True when it removed it.
bool remove_if_abandoned(int folder, const std::string& name) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  FileDescriptor file(::openat(folder, name.c_str(), O_WRONLY | kFlags));
  if (!file && errno == EACCES) {
    file = FileDescriptor(::openat(folder, name.c_str(), O_RDONLY | kFlags));
  }
  struct stat opened {};
  if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  // being written, or no locks
  // Only while the name still leads to the file that was locked.
  return names_file(folder, name, opened) && ::unlinkat(folder, name.c_str(), 0) == 0;
}

int open_retrying(const char* path, int flags, mode_t permissions = 0) {
  int descriptor = -1;
  do {
    descriptor = ::open(path, flags, permissions);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The new files of the whole-file writes in progress, for the exit path. Making, renaming and
// removing one happen under the lock, so that the exit path finds each either listed or not yet
// made, and once it has closed the list no new file is made, none takes a target's name and no
// target starts to be written in place. Writing and flushing happen outside it.
class LiveFiles {
 public:
  struct Made {
    std::uint64_t id = 0;
    FileDescriptor file;
  };

  // A new file in `folder`, named after `target`, listed until renamed or removed. A slot that
  // holds what a killed write of `target` left is freed on the way; once one is found, the other
  // slots are looked at too, for other writes of the killed process. 0 or the error number.
  int make(int folder, std::string_view target, mode_t permissions, Made& out) {
    const support::MutexLock lock(mutex_);
    if (closed_) return ECANCELED;
    const std::string prefix = temporary_prefix(target);
    const auto create = [&](const std::string& name) {
      return FileDescriptor(::openat(
          folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, permissions));
    };
    bool looked_at_every_slot = false;
    for (int attempt = 0; attempt < kSlots + 100; ++attempt) {
      std::string name = attempt < kSlots ? slot_name(prefix, attempt) : random_name(prefix);
      FileDescriptor file = create(name);
      int error = file ? 0 : errno;
      if (error == EEXIST && attempt < kSlots && !listed(name) &&
          remove_if_abandoned(folder, name)) {
        for (int slot = 0; !looked_at_every_slot && slot < kSlots; ++slot) {
          const std::string other = slot_name(prefix, slot);
          if (slot != attempt && !listed(other)) (void)remove_if_abandoned(folder, other);
        }
        looked_at_every_slot = true;
        file = create(name);
        error = file ? 0 : errno;
      }
      if (!file) {
        if (error == EEXIST || error == EINTR) continue;
        return error;
      }
      if (!lock_as_written(file.get())) {
        // A cleaner took it: the name goes, unless another write has made a file under it since.
        struct stat made {};
        if (::fstat(file.get(), &made) == 0 && names_file(folder, name, made)) {
          (void)::unlinkat(folder, name.c_str(), 0);
        }
        continue;
      }
      out = {.id = ++next_id_, .file = std::move(file)};
      entries_.emplace(out.id, Entry{folder, std::move(name)});
      return 0;
    }
    return EEXIST;
  }

  // The listed file takes the name `target` in its folder. 0 or the error number; ECANCELED once
  // the exit path has removed it.
  int rename(std::uint64_t id, const std::string& target, bool keep_existing,
             const posix::RenameCall& call) {
    const support::MutexLock lock(mutex_);
    const auto found = entries_.find(id);
    if (closed_ || found == entries_.end()) return ECANCELED;
    const Entry& entry = found->second;
    int error = 0;
    if (keep_existing) {
      error =
          posix::rename_noreplace(entry.folder, entry.name.c_str(), entry.folder, target.c_str());
    } else if (call) {
      error = call(entry.folder, entry.name.c_str(), target.c_str());
    } else if (::renameat(entry.folder, entry.name.c_str(), entry.folder, target.c_str()) != 0) {
      error = errno;
    }
    if (error == 0) entries_.erase(found);
    return error;
  }

  // For a write that goes in place instead: removes its new file and counts the write as running
  // until end_in_place. 0, or ECANCELED once the exit path has run.
  int start_in_place(std::uint64_t id) {
    const support::MutexLock lock(mutex_);
    const auto found = entries_.find(id);
    if (closed_ || found == entries_.end()) return ECANCELED;
    (void)::unlinkat(found->second.folder, found->second.name.c_str(), 0);
    entries_.erase(found);
    in_place_.fetch_add(1);
    return 0;
  }
  void end_in_place() noexcept { in_place_.fetch_sub(1); }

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
    {
      const support::MutexLock lock(mutex_, std::adopt_lock);
      closed_ = true;
      for (const auto& [id, entry] : entries_) {
        (void)::unlinkat(entry.folder, entry.name.c_str(), 0);
      }
      entries_.clear();
    }
    // A target being written in place holds part of its new content until the write ends.
    const auto written_by = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (in_place_.load() > 0 && std::chrono::steady_clock::now() < written_by) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
  std::atomic<int> in_place_{0};  // writes in place that started before the list closed

  // Whether a write of this process has a new file of that name. Its lock keeps other processes
  // off, but where flock is carried out with fcntl's locks (NFS) a process never conflicts with
  // its own locks, and would take its own new file for a leftover.
  bool listed(const std::string& name) const ORVEL_REQUIRES(mutex_) {
    for (const auto& [id, entry] : entries_) {
      if (entry.name == name) return true;
    }
    return false;
  }
};

LiveFiles& live_files() {
  static LiveFiles files;
  return files;
}

// A write in place after a refused rename, counted as running while it lives.
class InPlaceRun {
 public:
  InPlaceRun() = default;
  InPlaceRun(const InPlaceRun&) = delete;
  InPlaceRun& operator=(const InPlaceRun&) = delete;
  ~InPlaceRun() { live_files().end_in_place(); }
};

// The new file of a regular target, until it takes the target's name.
class NewFileWrite final : public ReplacingWrite {
 public:
  NewFileWrite(FileDescriptor folder, LiveFiles::Made made, std::string target, bool keep_existing,
               posix::ReplacementCalls calls)
      : folder_(std::move(folder)),
        file_(std::move(made.file)),
        id_(made.id),
        target_(std::move(target)),
        keep_existing_(keep_existing),
        calls_(std::move(calls)) {}
  ~NewFileWrite() override {
    if (!committed_) live_files().remove(id_);
  }

  // The file this write replaces (`old`, open for writing, whose status is `status`). The new file
  // takes its place only where it can be made the same in everything but its content: a file of
  // one name, whose owner and group the process may give it, whose extended attributes (its ACL
  // among them) all copy onto it, whose permission bits it may be given. Otherwise the file itself
  // takes the content once it is complete (Commit::write_in_place): a rename would split the
  // names, hand the file to this process, or drop what the process cannot copy.
  [[nodiscard]] support::Status replace(FileDescriptor old, const struct stat& status) {
    auto same = made_the_same(old.get(), status);
    if (!same) return std::move(same).error();
    in_place_planned_ = !same.value();
    old_ = std::move(old);
    return support::Unit{};
  }

  support::Result<std::size_t> write_some(std::span<const std::uint8_t> bytes) override {
    return posix::write_some_to(file_.get(), bytes);
  }

  support::Status flush() override { return flush_file(file_.get()); }

  support::Result<Commit> commit() override {
    if (committed_) return Commit::done;
    if (in_place_planned_) return Commit::write_in_place;
    int error = 0;
    {
      // One write of this process at a time looks at locks and renames, so that none takes
      // another's look, or the lock another's new file holds until just after its rename, for a
      // program's lock.
      static support::Mutex renaming;
      const support::MutexLock one_at_a_time(renaming);
      // Another program's advisory lock belongs to the file, not to its name: renamed over, the
      // holder would go on under its lock in a file nobody finds, and the next program to lock
      // the name would get the new file at once. Looked at here, right before the rename, since a
      // lock taken while the content was written counts as much as one held at the start.
      if (old_ && posix::locked_by_others(old_.get())) return Commit::write_in_place;
      error = live_files().rename(id_, target_, keep_existing_, calls_.rename);
      if (error == 0) {
        // The new file's name is the target's now, where the lock it held while written would
        // stand for another program's; the old file holds the look's. Closing both gives them
        // back: nothing writes either any more.
        file_.reset();
        old_.reset();
      } else if (old_) {
        (void)::flock(old_.get(), LOCK_UN);
      }
    }
    if (error != 0) {
      if (old_ && !keep_existing_ && posix::refused_for_owner_or_mount(error)) {
        return Commit::write_in_place;
      }
      return os_error(error);
    }
    committed_ = true;
    // The new name onto the disk too. A folder that cannot be flushed (not readable, a file system
    // without it) still holds the complete file under its name, so that is no failure.
    const FileDescriptor listing(::openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing) (void)::fsync(listing.get());
    return Commit::done;
  }

  support::Status write_in_place(std::span<const std::uint8_t> bytes) override {
    if (!old_ || committed_) return os_error(EINVAL);  // only after a refused commit
    struct stat opened {};
    if (::fstat(old_.get(), &opened) != 0) return os_error(errno);
    if (const int error = live_files().start_in_place(id_); error != 0) return os_error(error);
    const InPlaceRun running;
    committed_ = true;  // its new file is gone
    // The new file's room comes back before the old file is emptied, so the room the complete new
    // content took is there for it again.
    file_.reset();
    // A file another program saved under the name meanwhile (by a rename of its own) is not this
    // write's to empty, and the one opened at the start no longer has the name: writing it would
    // answer success for content nobody finds.
    if (!names_file(folder_.get(), target_, opened)) {
      return support::make_error("the file was replaced while it was being written");
    }
    if (auto blocking = posix::make_blocking(old_.get()); !blocking) return blocking;
    if (::ftruncate(old_.get(), 0) != 0) return os_error(errno);
    const int target = old_.get();
    if (auto written = write_every_byte(
            [target](auto rest) { return posix::write_some_to(target, rest); }, bytes);
        !written) {
      return written;
    }
    return flush_file(target);
  }

 private:
  // Whether a refused change of the new file's metadata (a file system that takes no owners or
  // permission bits) leaves the write in place rather than failing it.
  static bool refused(int error) {
    return error == EPERM || error == EACCES || error == ENOSYS || error == EOPNOTSUPP;
  }

  // Gives the new file the old one's owner and group, extended attributes and permission bits,
  // each only where it differs: many network and FUSE file systems refuse a change of owner even
  // to the owner the file already has, and a file system is asked for no change that is not
  // needed. The attributes go before the permission bits, so that the new file never grants more
  // than the old: its ACL sets the bits it governs to the old ones, and the bits then come back
  // as they were, the set-id bits a change of owner cleared too. False where it cannot be made
  // the same.
  support::Result<bool> made_the_same(int old, const struct stat& status) {
    if (status.st_nlink != 1) return false;
    struct stat made {};
    if (::fstat(file_.get(), &made) != 0) return os_error(errno);
    bool changed = false;
    if (made.st_uid != status.st_uid || made.st_gid != status.st_gid) {
      const int error =
          calls_.change_owner
              ? calls_.change_owner(file_.get(), status.st_uid, status.st_gid)
              : (::fchown(file_.get(), status.st_uid, status.st_gid) == 0 ? 0 : errno);
      if (error != 0) return false;
      changed = true;
    }
    switch (posix::copy_extended_attributes(old, file_.get())) {
      case posix::AttributeCopy::failed:
        return false;
      case posix::AttributeCopy::changed:
        changed = true;
        break;
      case posix::AttributeCopy::unchanged:
        break;
    }
    if (changed && ::fstat(file_.get(), &made) != 0) return os_error(errno);
    const mode_t bits = status.st_mode & 07777;
    if ((made.st_mode & 07777) == bits) return true;
    const int error = calls_.change_mode ? calls_.change_mode(file_.get(), bits)
                                         : (::fchmod(file_.get(), bits) == 0 ? 0 : errno);
    if (error == 0) return true;
    if (refused(error)) return false;
    return os_error(error);
  }

  static support::Status flush_file(int file) {
    while (::fsync(file) != 0) {
      if (errno != EINTR) return os_error(errno);
    }
    return support::Unit{};
  }

  FileDescriptor folder_;
  FileDescriptor file_;
  std::uint64_t id_ = 0;
  std::string target_;
  bool keep_existing_ = false;
  posix::ReplacementCalls calls_;  // empty ones: the system's
  FileDescriptor old_;             // the replaced file, open for writing; none for a new one
  bool in_place_planned_ = false;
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
  support::Result<Commit> commit() override { return Commit::done; }
  support::Status write_in_place(std::span<const std::uint8_t> /*bytes*/) override {
    return os_error(EINVAL);  // it is written in place already
  }

 private:
  FileDescriptor file_;
};

// `file` (opened without waiting, for writing) written in place, emptied first if asked.
support::Result<std::unique_ptr<ReplacingWrite>> in_place(FileDescriptor file, bool empty_it) {
  if (empty_it && ::ftruncate(file.get(), 0) != 0) return os_error(errno);
  if (auto blocking = posix::make_blocking(file.get()); !blocking)
    return std::move(blocking).error();
  return std::unique_ptr<ReplacingWrite>(std::make_unique<InPlaceWrite>(std::move(file)));
}

class SystemFileReplacer final : public FileReplacer {
 public:
  explicit SystemFileReplacer(posix::ReplacementCalls calls = {}) : calls_(std::move(calls)) {}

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
    auto write = std::make_unique<NewFileWrite>(std::move(folder), std::move(made), target,
                                                mode.create_new, calls_);
    if (existing) {
      if (auto kept = write->replace(std::move(existing), old); !kept) {
        return std::move(kept).error();
      }
    }
    return std::unique_ptr<ReplacingWrite>(std::move(write));
  }

 private:
  posix::ReplacementCalls calls_;  // empty ones: the system's
};

}  // namespace

FileReplacer& system_file_replacer() {
  static SystemFileReplacer replacer;
  return replacer;
}

void abandon_file_replacements() noexcept {
  live_files().abandon();
}

std::unique_ptr<FileReplacer> posix::file_replacer_with(ReplacementCalls calls) {
  return std::make_unique<SystemFileReplacer>(std::move(calls));
}

std::unique_ptr<FileReplacer> posix::file_replacer_renaming_with(RenameCall rename) {
  return file_replacer_with({.rename = std::move(rename)});
}

}  // namespace orvel::platform

#endif  // _WIN32
