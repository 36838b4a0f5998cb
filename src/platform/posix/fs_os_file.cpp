// The POSIX side of platform/os_file.h. A Windows build brings its own implementation of that
// header under platform/win32.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/os_file.h"
#include "platform/posix/file_descriptor.h"
#include "support/read_all.h"
#include "support/utf8.h"

namespace orvel::platform {
namespace {

using posix::os_error;

// Reads errno, so it must run right after the failing call, before anything else can change errno.
support::Error last_os_error() {
  return os_error(errno);
}

// Append implies writing and takes precedence over `write`: read plus append gives O_RDWR |
// O_APPEND, and append alone gives O_WRONLY | O_APPEND.
int access_flags(const OpenMode& mode) {
  if (mode.append) return (mode.read ? O_RDWR : O_WRONLY) | O_APPEND;
  if (mode.write) return mode.read ? O_RDWR : O_WRONLY;
  return O_RDONLY;
}

// `create_new` takes precedence and drops `create` and `truncate`, since O_EXCL only succeeds on a
// file that did not exist.
int creation_flags(const OpenMode& mode) {
  if (mode.create_new) return O_CREAT | O_EXCL;
  return (mode.create ? O_CREAT : 0) | (mode.truncate ? O_TRUNC : 0);
}

// stat follows symbolic links, so a link to a directory counts. Any stat failure counts as not a
// directory.
bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// A number with no description falls back to "Unknown error N". Either way the number is appended,
// e.g. 2 gives "No such file or directory (os error 2)".
std::string os_error_text(int error_number) {
  // strerrordesc_np, unlike strerror, is never translated.
  const char* text = strerrordesc_np(error_number);
  const std::string message = text ? text : "Unknown error " + std::to_string(error_number);
  return message + " (os error " + std::to_string(error_number) + ")";
}

support::Result<OsFile> OsFile::open(const std::filesystem::path& path, const OpenMode& mode) {
  // Modes that break the open rules are refused with EINVAL without touching the file system.
  if (!follows_open_rules(mode)) return os_error(EINVAL);
  // O_NONBLOCK keeps opening a FIFO from waiting for its other end; the descriptor is made
  // blocking again below. O_NOFOLLOW makes a final symbolic link fail. The mode 0666 is reduced by
  // the umask.
  const int flags = access_flags(mode) | creation_flags(mode) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return last_os_error();
  // Wrapped before make_blocking so that a failure there closes the descriptor through the
  // destructor.
  OsFile file(Handle{descriptor});
  if (auto blocking = posix::make_blocking(descriptor); !blocking)
    return std::move(blocking).error();
  return file;
}

// The source is left holding kClosed, so its destructor closes nothing.
OsFile::OsFile(OsFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  // Without this check, a self-move would close the handle it is about to keep.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

OsFile::~OsFile() {
  close();
}

void OsFile::close() noexcept {
  // Not retried on EINTR: Linux releases the descriptor whatever close answers.
  if (is_open()) ::close(static_cast<int>(std::exchange(handle_, kClosed)));
}

// Retries only on EINTR. A count of 0 means end of file, and a closed file gives EBADF.
support::Result<std::size_t> OsFile::read_some(std::span<std::uint8_t> buffer) {
  if (!is_open()) return os_error(EBADF);
  for (;;) {
    const ssize_t count = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return last_os_error();
  }
}

support::Result<std::vector<std::uint8_t>> OsFile::read_to_end() {
  // A regular file is read into one buffer of the size left from here, in as few reads as the
  // system allows; anything else, or a file that grows meanwhile, in pieces that double.
  std::size_t expected = 0;
  struct stat status {};
  const int descriptor = static_cast<int>(handle_);
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    // lseek fails on pipes, and a position at or past the end leaves `expected` at 0. For example,
    // size 1000 at position 200 gives 800.
    const off_t position = ::lseek(descriptor, 0, SEEK_CUR);
    if (position >= 0 && position < status.st_size)
      expected = static_cast<std::size_t>(status.st_size - position);
  }
  return support::read_all([this](std::span<std::uint8_t> into) { return read_some(into); },
                           expected);
}

support::Result<std::size_t> OsFile::write_some(std::span<const std::uint8_t> bytes) {
  if (!is_open()) return os_error(EBADF);
  return posix::write_some_to(static_cast<int>(handle_), bytes);
}

support::Status OsFile::write_all(std::span<const std::uint8_t> bytes) {
  return write_every_byte([this](auto rest) { return write_some(rest); }, bytes);
}

// Follows symbolic links, so a dangling link counts as unreadable.
bool metadata_readable(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

support::Status make_directory(const std::filesystem::path& path, bool recursive) {
  const std::string text = path.string();
  // For example, recursive a/b/c with only a present: mkdir fails with ENOENT, a/b is made by the
  // recursive call, then a/b/c is tried again.
  if (::mkdir(text.c_str(), 0777) == 0) return support::Unit{};
  const int first_error = errno;
  if (!recursive) return os_error(first_error);
  // An existing directory counts as success only in recursive mode. Non-recursive calls return
  // EEXIST.
  if (first_error != ENOENT) {
    if (is_directory(text)) return support::Unit{};
    return os_error(first_error);
  }
  const std::filesystem::path parent = path.parent_path();
  // Stops at the root or at a relative path's first part.
  if (parent.empty() || parent == path) return os_error(first_error);
  if (auto made = make_directory(parent, true); !made) return made;
  if (::mkdir(text.c_str(), 0777) == 0) return support::Unit{};
  const int second_error = errno;
  if (is_directory(text)) return support::Unit{};  // made by someone else meanwhile
  return os_error(second_error);
}

support::Result<std::vector<DirectoryEntry>> list_directory(const std::filesystem::path& path) {
  // Owned with closedir, so the folder is closed on every return.
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), &::closedir);
  if (!folder) return last_os_error();
  std::vector<DirectoryEntry> entries;
  // readdir fails only as a whole; its failure ends the listing with what it gave so far.
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Skips names that to_valid_utf8 would change, i.e. names that are not valid UTF-8.
    if (support::to_valid_utf8(name) != name) continue;
    unsigned char type = entry->d_type;
    // Some file systems leave d_type unfilled. The entry is stat'ed relative to the folder without
    // following links, and one that vanished meanwhile is skipped.
    if (type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(::dirfd(folder.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;
      }
      type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
    }
    DirectoryEntry out{.name = std::string(name)};
    out.is_symlink = type == DT_LNK;
    out.is_directory = type == DT_DIR;
    // Anything else, such as FIFOs, sockets and devices, counts as a file.
    out.is_file = !out.is_symlink && !out.is_directory;
    entries.push_back(std::move(out));
  }
  return entries;
}

}  // namespace orvel::platform

#endif  // _WIN32
