#pragma once

// A rename that never replaces what is at the new name.
#ifndef _WIN32

namespace orvel::platform::posix {

// Renames `from` in the folder `from_folder` to `to` in `to_folder` unless `to` exists (a link
// counts, and is never followed): renameat2's own check where the file system has it, else a hard
// link, which fails just the same on a taken name, else a claim of the name by an empty file that
// the rename then replaces. 0 or the error number (EEXIST for a taken name).
[[nodiscard]] int rename_noreplace(int from_folder, const char* from, int to_folder,
                                   const char* to);

}  // namespace orvel::platform::posix

#endif  // _WIN32
