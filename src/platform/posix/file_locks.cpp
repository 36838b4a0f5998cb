// fcntl locks can be asked about; flock has no such question, so it is asked by trying.
#ifndef _WIN32

#include "platform/posix/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace orvel::platform::posix {
namespace {

// An fcntl lock anywhere in the file that would keep a write lock out. F_OFD_GETLK answers for
// every lock not held through this open file description, this process's own fcntl locks among
// them (closing any descriptor of the file ends those, so a rename is no worse for them, but they
// are still somebody's); F_GETLK, where the system lacks it, for other processes' only. Neither
// takes a lock, so nothing has to be given back.
bool fcntl_locked(int file) {
  struct flock query {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = 0;
  query.l_len = 0;  // to the end, however far it grows
  if (::fcntl(file, F_OFD_GETLK, &query) != 0) {
    if (errno != EINVAL) return false;  // no locks on this file system (ENOLCK, say)
    query = {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    if (::fcntl(file, F_GETLK, &query) != 0) return false;
  }
  return query.l_type != F_UNLCK;
}

// A flock of anyone else, shared or exclusive, keeps an exclusive one out. The lock the probe gets
// when nobody holds one stays with `file` for the caller to give back (see locked_by_others).
bool flock_locked(int file) {
  while (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno == EWOULDBLOCK;  // anything else: no flock here
  }
  return false;
}

}  // namespace

bool locked_by_others(int file) {
  return fcntl_locked(file) || flock_locked(file);
}

}  // namespace orvel::platform::posix

#endif  // _WIN32
