#ifndef _WIN32

#include "platform/posix/download_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "platform/known_folders.h"
#include "platform/os_file.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/name_fitting.h"
#include "platform/posix/rename_noreplace.h"
#include "platform/process.h"

namespace orvel::platform::posix {
namespace {

namespace fs = std::filesystem;

// Room a download's name leaves for what is added to it: the engine writes "<name>.wkdownload"
// until it finishes, and a free name beside a kept file is "<stem> (N)<extension>".
constexpr std::size_t kAdditions = 16;
// The shell's staging folders, in the user's cache folder.
constexpr std::string_view kStagingFolder = "orvel-downloads";
// The private folder a commit makes beside the chosen file.
constexpr std::string_view kBesideMarker = ".orvel-download-";
constexpr int kFreeNames = 99;

// "“text”": a name as the user's messages quote it.
std::string in_quotes(const fs::path& path) {
  return "\u201c" + path.string() + "\u201d";
}

CommitResult failed(std::string reason) {
  return {.outcome = CommitResult::Outcome::failed, .path = {}, .reason = std::move(reason)};
}

// Why the file could not be saved in `folder`, for the user.
CommitResult failed_for(int error, const fs::path& folder) {
  switch (error) {
    case EACCES:
    case EPERM:
      return failed("You have no permission to save files in the folder " + in_quotes(folder) +
                    ".");
    case EROFS:
      return failed("The folder " + in_quotes(folder) + " is on a disk that is read-only.");
    case ENOSPC:
    case EDQUOT:
      return failed("There is not enough space on the disk of the folder " + in_quotes(folder) +
                    " for the file.");
    case ENOENT:
    case ENOTDIR:
      return failed("The folder " + in_quotes(folder) + " no longer exists.");
    case EISDIR:
    case ENOTEMPTY:
      return failed("A folder of that name is in " + in_quotes(folder) + "; it was kept.");
    default:
      return failed("The file could not be saved in " + in_quotes(folder) + ": " +
                    os_error_text(error) + ".");
  }
}

CommitResult appeared(const fs::path& chosen) {
  return failed("A file named " + in_quotes(chosen.filename()) + " appeared in " +
                in_quotes(chosen.parent_path()) +
                " during the download. It was kept, and the download was not saved.");
}

// A name no other process guesses, for a folder of the shell's own.
std::string random_letters() {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<std::uint8_t, 8> random{};
  if (!fill_random(random)) return {};
  std::string letters;
  for (const std::uint8_t byte : random) letters += kLetters[byte % kLetters.size()];
  return letters;
}

// The folder this process just made as `name`, opened: never through a link, and only while it is
// this user's (another user of the folder may have renamed one of theirs to that name). Its mode
// is not checked: a file system without permissions (FAT) shows every folder open to all.
FileDescriptor open_private_folder(int parent, const std::string& name) {
  FileDescriptor folder(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!folder || ::fstat(folder.get(), &status) != 0) return {};
  if (status.st_uid != ::geteuid()) {
    errno = EPERM;
    return {};
  }
  return folder;
}

// A private folder beside the chosen file, removed with whatever it still holds (one name) when
// the value goes. The final rename's source is there, where no other user of the chosen folder
// can swap it for a link or a file of theirs.
class PrivateFolderBeside {
 public:
  // 0 or the error number of making it.
  int make(int folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string letters = random_letters();
      if (letters.empty()) return EAGAIN;
      std::string name = std::string(kBesideMarker) + letters;
      if (::mkdirat(folder, name.c_str(), 0700) != 0) {
        if (errno == EEXIST) continue;
        return errno;
      }
      parent_ = folder;
      name_ = std::move(name);
      fd_ = open_private_folder(folder, name_);
      return fd_ ? 0 : errno;
    }
    return EEXIST;
  }
  PrivateFolderBeside() = default;
  PrivateFolderBeside(const PrivateFolderBeside&) = delete;
  PrivateFolderBeside& operator=(const PrivateFolderBeside&) = delete;
  ~PrivateFolderBeside() {
    if (name_.empty()) return;
    if (fd_ && !held_.empty()) (void)::unlinkat(fd_.get(), held_.c_str(), 0);
    (void)::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
  }

  [[nodiscard]] int fd() const { return fd_.get(); }
  // The name of the file it holds until that is moved out.
  void holds(std::string name) { held_ = std::move(name); }
  void released() { held_.clear(); }

 private:
  int parent_ = -1;
  std::string name_;
  FileDescriptor fd_;
  std::string held_;
};

// Copies every byte of `in` to `out` and flushes it. 0 or the error number.
int copy_bytes(int in, int out) {
  bool in_kernel = true;
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    ssize_t count = -1;
    if (in_kernel) {
      count = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
      if (count < 0 &&
          (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        in_kernel = false;
        continue;
      }
    } else {
      count = ::read(in, buffer.data(), buffer.size());
      for (ssize_t done = 0; count > 0 && done < count;) {
        const ssize_t written = ::write(out, buffer.data() + done, count - done);
        if (written < 0 && errno != EINTR) return errno;
        if (written > 0) done += written;
      }
    }
    if (count == 0) break;
    if (count < 0 && errno != EINTR) return errno;
  }
  while (::fsync(out) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Moves `name` of the staging folder into the private folder beside the chosen file: a rename on
// one file system, a copy across two. 0 or the error number.
int move_into(int staging, PrivateFolderBeside& beside, const std::string& name) {
  beside.holds(name);
  if (::renameat(staging, name.c_str(), beside.fd(), name.c_str()) == 0) return 0;
  if (errno != EXDEV) return errno;
  const FileDescriptor in(::openat(staging, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in) return errno;
  // The mode a new file gets (the umask applies), as the engine's own file had it.
  const FileDescriptor out(::openat(beside.fd(), name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out) return errno;
  return copy_bytes(in.get(), out.get());
}

// "<stem> (n)<extension>" for a name that fits with kAdditions to spare.
std::string numbered(const std::string& name, int n) {
  std::string stem = name;
  std::string extension;
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  return stem + " (" + std::to_string(n) + ")" + extension;
}

}  // namespace

std::string plain_file_name(std::string_view suggested) {
  if (const auto slash = suggested.find_last_of('/'); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  while (!suggested.empty() && suggested.front() == '.') suggested.remove_prefix(1);
  if (suggested.empty()) return "download";
  return fitted_name(suggested, kNameMax - kAdditions);
}

std::optional<DownloadFile> DownloadFile::stage(std::string_view name) {
  const auto cache = system_known_folders().folder(Folder::cache);
  if (!cache) return std::nullopt;
  // The cache folder is made as the base directories ask (0700) where it is missing.
  std::error_code ignored;
  fs::create_directories(cache->parent_path(), ignored);
  if (::mkdir(cache->c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  return stage_in(*cache / kStagingFolder, name);
}

std::optional<DownloadFile> DownloadFile::stage_in(const fs::path& root, std::string_view name) {
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  std::string folder = (root / "XXXXXX").string();
  if (!::mkdtemp(folder.data())) return std::nullopt;
  return DownloadFile(folder, fs::path(folder) / plain_file_name(name));
}

DownloadFile::DownloadFile(fs::path folder, fs::path temporary)
    : folder_(std::move(folder)), temporary_(std::move(temporary)) {}

DownloadFile::DownloadFile(DownloadFile&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), temporary_(std::exchange(other.temporary_, {})) {}

DownloadFile& DownloadFile::operator=(DownloadFile&& other) noexcept {
  if (this != &other) {
    remove_staging();
    folder_ = std::exchange(other.folder_, {});
    temporary_ = std::exchange(other.temporary_, {});
  }
  return *this;
}

DownloadFile::~DownloadFile() {
  remove_staging();
}

void DownloadFile::remove_staging() noexcept {
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);  // never follows a link inside
  folder_.clear();
  temporary_.clear();
}

CommitResult DownloadFile::commit(const fs::path& chosen, bool replace, Completeness completeness) {
  struct RemovedOnReturn {
    DownloadFile& file;
    ~RemovedOnReturn() { file.remove_staging(); }
  } const staging_goes{*this};
  if (folder_.empty()) return failed("The download was already handled.");
  if (completeness == Completeness::cut) {
    return failed("The connection ended before the whole file arrived. Nothing was saved" +
                  std::string(replace ? ", and the file that was there was kept." : "."));
  }
  const std::string name = chosen.filename().string();
  const fs::path folder_path = chosen.has_parent_path() ? chosen.parent_path() : fs::path(".");
  if (name.empty() || name == "." || name == "..") return failed_for(EISDIR, folder_path);

  const FileDescriptor staging(
      ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const std::string staged = temporary_.filename().string();
  struct stat status {};
  if (!staging || ::fstatat(staging.get(), staged.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode)) {
    return failed("The download left no file to save.");
  }
  // The folder as the dialog saw it, links in its path followed.
  const FileDescriptor folder(::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return failed_for(errno, folder_path);
  PrivateFolderBeside beside;
  if (const int error = beside.make(folder.get()); error != 0) {
    return failed_for(error, folder_path);
  }
  if (const int error = move_into(staging.get(), beside, staged); error != 0) {
    return failed_for(error, folder_path);
  }

  const auto placed_at = [&](const std::string& at, CommitResult::Outcome outcome,
                             std::string reason) {
    beside.released();
    // The new name onto the disk too; a folder that cannot be flushed still holds the file.
    const FileDescriptor listing(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing) (void)::fsync(listing.get());
    return CommitResult{.outcome = outcome, .path = folder_path / at, .reason = std::move(reason)};
  };
  // Over what is there only when the user agreed and all of it arrived; the rename replaces a link
  // itself, never what it leads to.
  if (replace && completeness == Completeness::whole) {
    if (::renameat(beside.fd(), staged.c_str(), folder.get(), name.c_str()) != 0) {
      return failed_for(errno, folder_path);
    }
    return placed_at(name, CommitResult::Outcome::placed, {});
  }
  const int error = rename_noreplace(beside.fd(), staged.c_str(), folder.get(), name.c_str());
  if (error == 0) return placed_at(name, CommitResult::Outcome::placed, {});
  if (error != EEXIST) return failed_for(error, folder_path);
  if (!replace) return appeared(chosen);
  // The user agreed to replace a file with a download whose end cannot tell a cut: that file
  // stays, and the download goes beside it.
  for (int n = 1; n <= kFreeNames; ++n) {
    const std::string free_name = numbered(fitted_name(name, kNameMax - kAdditions), n);
    const int taken =
        rename_noreplace(beside.fd(), staged.c_str(), folder.get(), free_name.c_str());
    if (taken == EEXIST) continue;
    if (taken != 0) return failed_for(taken, folder_path);
    return placed_at(free_name, CommitResult::Outcome::placed_elsewhere,
                     "The server's answer cannot show whether the whole file arrived, so " +
                         in_quotes(name) + " was kept and the download was saved as " +
                         in_quotes(free_name) + ". It may be incomplete.");
  }
  return failed(
      "The file that was there was kept, and no free name was found beside it for the "
      "download, which may be incomplete.");
}

}  // namespace orvel::platform::posix

#endif  // _WIN32
