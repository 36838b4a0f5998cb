#pragma once

// The POSIX side of the whole-file writes of platform/os_file.h, as far as its tests reach into it.
#ifndef _WIN32

#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "platform/os_file.h"

namespace orvel::platform::posix {

// The rename that gives a new file its target's name, both in the folder `folder`: 0 or the error
// number, as renameat's.
using RenameCall = std::function<int(int folder, const char* from, const char* to)>;

// Whether a refused rename over an existing file leaves the write in place: the system refuses it
// for who owns the old file (EPERM: a sticky folder) or how it is mounted (EBUSY: a file mounted
// over the target; EXDEV: another file system), while the file itself may be written.
[[nodiscard]] constexpr bool refused_for_owner_or_mount(int error) {
  return error == EPERM || error == EBUSY || error == EXDEV;
}

// The calls that give a replaced file's new file the old one's owner and group, and its permission
// bits: 0 or the error number, as fchown's and fchmod's.
using OwnerCall = std::function<int(int file, uid_t owner, gid_t group)>;
using ModeCall = std::function<int(int file, mode_t mode)>;

// The calls of the system's whole-file writes that tests make refuse; an empty one is the system's.
struct ReplacementCalls {
  RenameCall rename;       // the commit's rename; createNew's is not replaced
  OwnerCall change_owner;  // fchown
  ModeCall change_mode;    // fchmod
};

// The system's whole-file writes with `calls` in place of the system's.
[[nodiscard]] std::unique_ptr<FileReplacer> file_replacer_with(ReplacementCalls calls);

// The system's whole-file writes with `rename` in place of renameat for the commit's rename (tests
// make it refuse). createNew's rename is not replaced.
[[nodiscard]] std::unique_ptr<FileReplacer> file_replacer_renaming_with(RenameCall rename);

}  // namespace orvel::platform::posix

#endif  // _WIN32
