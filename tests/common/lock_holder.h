#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace orvel::tests {

// A process of its own that holds a lock on a file (flock or fcntl, of the kind asked) until it is
// asked to write its update under it, then until it is ended. Made by fork: only syscalls run in
// the child, so that a test process with threads may make one.
class LockHolder {
 public:
  enum class Kind { flock_exclusive, flock_shared, fcntl_write, fcntl_read_range, ofd_write };

  LockHolder(const std::filesystem::path& file, Kind kind) {
    int ready[2];
    int go[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(go) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      const int held = ::open(file.c_str(), O_RDWR);
      if (held < 0 || !lock(held, kind)) ::_exit(1);
      char byte = 'r';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
      // Asked by a byte, not by the pipe's end: holders made later hold copies of its other end.
      if (::read(go[0], &byte, 1) != 1 || byte != 'u') ::_exit(0);  // ended without an update
      const bool updated = ::pwrite(held, "UPDATED!", 8, 0) == 8;
      // Still locked: the one who asked looks at that before it reads the update.
      if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) < 0) ::_exit(3);
      ::_exit(updated ? 0 : 4);
    }
    ::close(ready[1]);
    ::close(go[0]);
    ready_ = ready[0];
    go_ = go[1];
    char byte = 0;
    holds_ = pid_ > 0 && ::read(ready_, &byte, 1) == 1;
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() { (void)end(); }

  [[nodiscard]] bool holds() const { return holds_; }

  // The holder writes "UPDATED!" over the first bytes through its own descriptor, still locked.
  [[nodiscard]] bool update() {
    char byte = 'u';
    return ::write(go_, &byte, 1) == 1 && ::read(ready_, &byte, 1) == 1;
  }

  // Lets go of the lock; true when the holder did all it was asked.
  bool end() {
    if (go_ >= 0) {
      const char byte = 'e';
      (void)::write(go_, &byte, 1);
      ::close(go_);
    }
    if (ready_ >= 0) ::close(ready_);
    go_ = ready_ = -1;
    if (pid_ <= 0) return false;
    int status = 0;
    const bool waited = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  pid_t pid_ = -1;
  int ready_ = -1;
  int go_ = -1;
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
