#pragma once

// Advisory locks that other programs hold on a file, for a whole-file write that must not take the
// file's name away from under them.
#ifndef _WIN32

namespace orvel::platform::posix {

// Whether anyone but `file`'s own open file description holds an advisory lock on any part of the
// file: an fcntl lock (a process's, or an open file description's) or a flock, shared or
// exclusive. flock has no such question, so it is asked by taking one without waiting: when the
// answer is false, `file` holds an exclusive flock of its own, which the caller gives back right
// after what it looked for (closing `file`, or LOCK_UN). Until then another program's try without
// waiting fails as if the file were locked, and one that waits, waits; two threads looking at one
// file at once may each see the other's, so callers look one at a time. False where the file
// system keeps no locks (nobody can hold one there).
[[nodiscard]] bool locked_by_others(int file);

}  // namespace orvel::platform::posix

#endif  // _WIN32
