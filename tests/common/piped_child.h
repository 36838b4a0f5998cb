#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace orvel::tests {

// A forked child process that holds something (a lock, a write) for a test, and the two pipes the
// test talks to it through, one byte at a time. The child runs `body(from_parent, to_parent)` and
// exits with what it answers; only system calls should run there, so that a test process with
// threads may make one. The test asks by a byte, never by closing its end: children made later
// hold copies of it.
class PipedChild {
 public:
  template <class Body>
  explicit PipedChild(Body&& body) {
    int down[2];
    int up[2];
    if (::pipe(down) != 0) return;
    if (::pipe(up) != 0) {
      ::close(down[0]);
      ::close(down[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      ::_exit(std::forward<Body>(body)(down[0], up[1]));
    }
    ::close(down[0]);
    ::close(up[1]);
    to_child_ = down[1];
    from_child_ = up[0];
  }
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;
  ~PipedChild() { (void)wait(); }

  [[nodiscard]] bool send(char byte) const {
    return to_child_ >= 0 && ::write(to_child_, &byte, 1) == 1;
  }
  // The child's next byte; false once it has ended without one.
  [[nodiscard]] bool receive() const {
    char byte = 0;
    return from_child_ >= 0 && ::read(from_child_, &byte, 1) == 1;
  }

  // Closes the pipes and waits for the child: true when it exited with 0.
  bool wait() {
    for (int* end : {&to_child_, &from_child_}) {
      if (*end >= 0) ::close(*end);
      *end = -1;
    }
    if (pid_ <= 0) return false;
    int status = 0;
    const bool waited = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
};

}  // namespace orvel::tests
