#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/result.h"

// Files as the fs commands use them, through the operating system's own calls. Implemented per
// operating system under platform/posix (and platform/win32 for Windows builds). Every failure
// carries the system's text for its error (see os_error_text), ready to follow "with error: ".
namespace orvel::platform {

// The system's message for an error number followed by " (os error N)": "No such file or
// directory (os error 2)". The English text, whatever the user's locale, so that a failure reads
// the same everywhere and in every test.
[[nodiscard]] std::string os_error_text(int error_number);

// Access and creation of one opening, as the open options ask for them. Which combinations are
// valid is checked by OsFile::open (follows_open_rules) before the system sees any of it.
struct OpenMode {
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;
};

// The rules of file opening, the same on every system: read, write or append must be asked for;
// truncate, create and createNew need write or append; truncate with append needs createNew.
// Checked before the system is asked, since POSIX open(2) accepts read-only with truncate and
// empties the file. OsFile::open fails a mode that breaks them with the system's invalid-argument
// text.
[[nodiscard]] constexpr bool follows_open_rules(const OpenMode& mode) {
  const bool writes = mode.write || mode.append;
  if (!mode.read && !writes) return false;
  if (!writes && (mode.truncate || mode.create || mode.create_new)) return false;
  return !(mode.append && mode.truncate && !mode.create_new);
}

// An open file; closed when the value goes. Move-only.
class OsFile {
 public:
  // Opens `path` itself (a link in its last name is refused: the caller passes the path the scope
  // judged, whose links are already followed). A FIFO or device is opened without waiting for a
  // peer, so that no opening can hang its thread; reads and writes afterwards wait as usual.
  [[nodiscard]] static support::Result<OsFile> open(const std::filesystem::path& path,
                                                    const OpenMode& mode);

  OsFile() = default;
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  ~OsFile();

  [[nodiscard]] bool is_open() const { return handle_ != kClosed; }
  void close() noexcept;

  // One read; 0 at the end of the file.
  [[nodiscard]] support::Result<std::size_t> read_some(std::span<std::uint8_t> buffer);
  // Everything from the current position to the end.
  [[nodiscard]] support::Result<std::vector<std::uint8_t>> read_to_end();
  // One write at the current position; the count may be smaller than the bytes given.
  [[nodiscard]] support::Result<std::size_t> write_some(std::span<const std::uint8_t> bytes);
  // Every byte, over as many writes as it takes; "failed to write whole buffer" when the system
  // accepts none.
  [[nodiscard]] support::Status write_all(std::span<const std::uint8_t> bytes);

 private:
  // The system's own handle: a descriptor on POSIX, a HANDLE on Windows (whose invalid handle is
  // also -1).
  using Handle = std::intptr_t;
  static constexpr Handle kClosed = -1;
  explicit OsFile(Handle handle) : handle_(handle) {}
  Handle handle_ = kClosed;
};

// Whether the system can read the metadata of `path`, links followed.
[[nodiscard]] bool metadata_readable(const std::filesystem::path& path);

// Creates the folder; with `recursive` also every missing parent, and an existing folder is then
// no failure. Folders are made with the usual permissions less the process's umask.
[[nodiscard]] support::Status make_directory(const std::filesystem::path& path, bool recursive);

// One entry of a folder listing, as the listing reports it (links not followed).
struct DirectoryEntry {
  std::string name;
  bool is_directory = false;
  bool is_file = false;
  bool is_symlink = false;
  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// The entries of a folder in the system's order, without "." and "..". Only opening the folder
// can fail; an entry that cannot be read, or whose name is not UTF-8, is left out.
[[nodiscard]] support::Result<std::vector<DirectoryEntry>> list_directory(
    const std::filesystem::path& path);

}  // namespace orvel::platform
