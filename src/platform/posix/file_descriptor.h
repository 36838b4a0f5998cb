#pragma once

// Descriptors and error texts shared by the POSIX side of platform/os_file.h.
#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/os_file.h"

namespace orvel::platform::posix {

inline support::Error os_error(int error_number) {
  return support::make_error(os_error_text(error_number));
}

// A descriptor that is closed when the value goes. Move-only.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  [[nodiscard]] int get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  [[nodiscard]] int release() { return std::exchange(descriptor_, -1); }
  // Not retried on EINTR: Linux releases the descriptor whatever close answers.
  void reset() noexcept {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
  }

 private:
  int descriptor_ = -1;
};

// One write, retried when a signal interrupts it; the count may be smaller than the bytes given.
inline support::Result<std::size_t> write_some_to(int descriptor,
                                                  std::span<const std::uint8_t> bytes) {
  for (;;) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return os_error(errno);
  }
}

// Clears O_NONBLOCK, which only kept the opening from waiting (for a FIFO's other end, say): the
// file's reads and writes wait as any plain file's do.
[[nodiscard]] inline support::Status make_blocking(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error(errno);
  return support::Unit{};
}

}  // namespace orvel::platform::posix

#endif  // _WIN32
