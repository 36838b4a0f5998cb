#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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

// Every byte of `bytes` through `write_some` (one write, answering the count it took), over as
// many writes as it takes; "failed to write whole buffer" when a write takes none.
template <class WriteSome>
[[nodiscard]] support::Status write_every_byte(WriteSome&& write_some,
                                               std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto count = write_some(bytes);
    if (!count) return std::move(count).error();
    if (count.value() == 0) return support::make_error("failed to write whole buffer");
    bytes = bytes.subspan(count.value());
  }
  return support::Unit{};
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

// What a whole-file write asks of the file it names.
struct ReplaceMode {
  bool create = true;       // a missing file is made
  bool create_new = false;  // the file must not exist, neither at the start nor when it is made
};

// How a whole-file write's commit ended.
enum class Commit {
  done,  // the new file has the target's name
  // The new file cannot be made the same as the old in everything but content, another program
  // holds an advisory lock on the old file, or the system refuses the new file the target's name
  // for who owns the old file or how it is mounted; the content goes into the target itself
  // (ReplacingWrite::write_in_place).
  write_in_place,
};

// One whole-file write in progress (FileReplacer::begin). The bytes of a regular file go to a new
// file in the same folder, hidden and named after the target (".a.txt.orvel-write-0"), which
// takes the target's name at commit: until then the target is untouched, afterwards it is the
// complete new content. Dropped before its commit has succeeded, the write removes its new file,
// whatever step it reached. A target that is not a regular file (a FIFO, a device), or one whose
// folder takes no new file, is written in place: emptied at the start, written as the bytes come,
// with nothing to flush or commit.
class ReplacingWrite {
 public:
  ReplacingWrite() = default;
  ReplacingWrite(const ReplacingWrite&) = delete;
  ReplacingWrite& operator=(const ReplacingWrite&) = delete;
  virtual ~ReplacingWrite() = default;

  // One write; the count may be smaller than the bytes given.
  [[nodiscard]] virtual support::Result<std::size_t> write_some(
      std::span<const std::uint8_t> bytes) = 0;
  // Everything written so far onto the disk.
  [[nodiscard]] virtual support::Status flush() = 0;
  // The new file takes the target's name (with create_new only while no file has it), and the
  // folder's change is flushed. Where begin saw that the new file cannot be made the same as the
  // old (more names, an owner or group, an extended attribute or ACL, permission bits the process
  // cannot give it), where another program holds a lock (flock or fcntl) on the old file right
  // before the rename, or the system refuses the rename (a sticky folder and another user's file, a
  // file mounted over the target, another file system), nothing changes and the answer is
  // Commit::write_in_place.
  [[nodiscard]] virtual support::Result<Commit> commit() = 0;
  // Only after Commit::write_in_place, with the bytes that were written: the new file goes, then
  // the target itself is emptied, takes `bytes` and is flushed; it keeps its owner and permission
  // bits. Refused with the target untouched once the exit path has run, or when the target's name
  // no longer leads to the file begin opened ("the file was replaced while it was being written").
  [[nodiscard]] virtual support::Status write_in_place(std::span<const std::uint8_t> bytes) = 0;

  [[nodiscard]] support::Status write_all(std::span<const std::uint8_t> bytes) {
    return write_every_byte([this](auto rest) { return write_some(rest); }, bytes);
  }
};

// Starts whole-file writes: the system's is system_file_replacer(); tests put a fake in its place.
class FileReplacer {
 public:
  virtual ~FileReplacer() = default;
  // Checks `path` as opening it for writing would, with the same failures and the system's text:
  // missing without `create`, there with `create_new`, not writable, a folder, a link in its last
  // name (the caller passes the path the scope judged, whose links are already followed). A
  // replaced file keeps its owner, group, permission bits, ACL and extended attributes (or is
  // written in place where they cannot be kept); a new one gets the permissions a new file gets.
  // New files left beside the target by a process that was killed while it wrote are removed; those
  // of writes still running are not.
  [[nodiscard]] virtual support::Result<std::unique_ptr<ReplacingWrite>> begin(
      const std::filesystem::path& path, const ReplaceMode& mode) = 0;
};

[[nodiscard]] FileReplacer& system_file_replacer();

// For the exit path, right before the process ends: removes the new file of every whole-file write
// still in progress and refuses every later step of any (no new file is made, none takes a
// target's name, no target is written in place), so that the process leaves none behind; a
// target already being written in place is waited for. Waits for a step that is making, renaming
// or removing a file at that moment, for a second at most, and for writes in place for three: a
// file system that hangs there must not keep the process alive.
void abandon_file_replacements() noexcept;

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
