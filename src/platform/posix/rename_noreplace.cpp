/*
 * Renames without replacing the target, trying three ways in turn: renameat2 with
 * RENAME_NOREPLACE, then a hard link followed by an unlink of the old name, and last an exclusive
 * empty file that claims the name before renameat replaces it. Returns 0 or an errno value.
 */
#ifndef _WIN32

#include "platform/posix/rename_noreplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/file_descriptor.h"

namespace orvel::platform::posix {

int rename_noreplace(int from_folder, const char* from, int to_folder, const char* to) {
  if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return 0;
  // Only an unsupported flag or call moves on to the next way; EEXIST and other errors are
  // returned as they are.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::linkat(from_folder, from, to_folder, to, 0) == 0) {
    (void)::unlinkat(from_folder, from, 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  const FileDescriptor claim(
      ::openat(to_folder, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!claim) return errno;
  if (::renameat(from_folder, from, to_folder, to) == 0) return 0;
  // Kept before the unlink, which may overwrite errno.
  const int error = errno;
  (void)::unlinkat(to_folder, to, 0);
  return error;
}

}  // namespace orvel::platform::posix

#endif  // _WIN32
