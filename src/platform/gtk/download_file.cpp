#include "platform/gtk/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace orvel::platform::gtk {
namespace {

// Room in a file name (255 bytes) for the temporary's dots, random part and suffix.
constexpr std::size_t kNameRoom = 200;

// Cut at a character boundary of UTF-8.
std::string shortened(std::string name) {
  if (name.size() <= kNameRoom) return name;
  std::size_t end = kNameRoom;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
  return name;
}

// rename(2) that never replaces: where the file system cannot say so in one call, a hard link
// takes the name only when it is free.
bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string plain_file_name(std::string_view suggested) {
  if (const auto slash = suggested.find_last_of('/'); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  while (!suggested.empty() && suggested.front() == '.') suggested.remove_prefix(1);
  return suggested.empty() ? std::string("download") : std::string(suggested);
}

std::optional<DownloadFile> DownloadFile::reserve(const std::filesystem::path& chosen,
                                                  bool replace) {
  // Made with the mode a new file gets (the umask applies), so the moved file has it too.
  std::string name =
      (chosen.parent_path() / ("." + shortened(chosen.filename().string()) + ".XXXXXX.part"))
          .string();
  const int fd = g_mkstemp_full(name.data(), O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return DownloadFile(chosen, name, replace);
}

DownloadFile::DownloadFile(std::filesystem::path chosen, std::filesystem::path temporary,
                           bool replace)
    : chosen_(std::move(chosen)), temporary_(std::move(temporary)), replace_(replace) {}

DownloadFile::DownloadFile(DownloadFile&& other) noexcept
    : chosen_(std::move(other.chosen_)),
      temporary_(std::exchange(other.temporary_, {})),
      replace_(other.replace_) {}

DownloadFile& DownloadFile::operator=(DownloadFile&& other) noexcept {
  if (this == &other) return *this;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  chosen_ = std::move(other.chosen_);
  temporary_ = std::exchange(other.temporary_, {});
  replace_ = other.replace_;
  return *this;
}

DownloadFile::~DownloadFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool DownloadFile::commit() {
  if (temporary_.empty()) return false;
  const bool moved = replace_ ? std::rename(temporary_.c_str(), chosen_.c_str()) == 0
                              : move_without_replacing(temporary_, chosen_);
  if (moved) temporary_.clear();
  return moved;
}

}  // namespace orvel::platform::gtk
