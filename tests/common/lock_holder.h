#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "common/piped_child.h"

namespace orvel::tests {

// A process of its own that holds a lock on a file (flock or fcntl, of the kind asked) until it is
// asked to write its update under it, then until it is ended. Made by fork: only syscalls run in
// the child, so that a test process with threads may make one.
class LockHolder {
 public:
  enum class Kind { flock_exclusive, flock_shared, fcntl_write, fcntl_read_range, ofd_write };

  LockHolder(const std::filesystem::path& file, Kind kind)
      : child_([&file, kind](int from_test, int to_test) {
          const int held = ::open(file.c_str(), O_RDWR);
          if (held < 0 || !lock(held, kind)) return 1;
          char byte = 'r';
          if (::write(to_test, &byte, 1) != 1) return 2;
          if (::read(from_test, &byte, 1) != 1 || byte != 'u') return 0;  // ended, no update
          const bool updated = ::pwrite(held, "UPDATED!", 8, 0) == 8;
          // Still locked: the test looks at that before it reads the update.
          if (::write(to_test, &byte, 1) != 1 || ::read(from_test, &byte, 1) < 0) return 3;
          return updated ? 0 : 4;
        }),
        holds_(child_.receive()) {}
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() { (void)end(); }

  [[nodiscard]] bool holds() const { return holds_; }

  // The holder writes "UPDATED!" over the first bytes through its own descriptor, still locked.
  [[nodiscard]] bool update() const { return child_.send('u') && child_.receive(); }

  // Lets go of the lock; true when the holder did all it was asked.
  bool end() {
    (void)child_.send('e');
    return child_.wait();
  }

  static bool lock(int file, Kind kind) {
    struct flock range {};
    range.l_whence = SEEK_SET;
    switch (kind) {
      case Kind::flock_exclusive:
        return ::flock(file, LOCK_EX) == 0;
      case Kind::flock_shared:
        return ::flock(file, LOCK_SH) == 0;
      case Kind::fcntl_write:
        range.l_type = F_WRLCK;
        return ::fcntl(file, F_SETLK, &range) == 0;
      case Kind::fcntl_read_range:
        range.l_type = F_RDLCK;
        range.l_start = 4;
        range.l_len = 4;
        return ::fcntl(file, F_SETLK, &range) == 0;
      case Kind::ofd_write:
        range.l_type = F_WRLCK;
        return ::fcntl(file, F_OFD_SETLK, &range) == 0;
    }
    return false;
  }

 private:
  PipedChild child_;
  bool holds_ = false;
};

// Whether a third program, opening the file's name now, gets an exclusive lock of the kind at once
// (flock, or an fcntl write lock over the whole file). It lets go of it right away.
inline bool third_gets_lock(const std::filesystem::path& file, LockHolder::Kind kind) {
  const int opened = ::open(file.c_str(), O_RDWR);
  if (opened < 0) return false;
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  const bool flock_kind =
      kind == LockHolder::Kind::flock_exclusive || kind == LockHolder::Kind::flock_shared;
  const bool got = flock_kind ? ::flock(opened, LOCK_EX | LOCK_NB) == 0
                              : ::fcntl(opened, F_OFD_SETLK, &range) == 0;
  ::close(opened);
  return got;
}

}  // namespace orvel::tests
