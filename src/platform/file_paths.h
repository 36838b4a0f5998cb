#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.h"

// The file-system boundary: page path text as the system's own paths, and paths as the file system
// resolves them. Implemented per operating system under platform/posix (and platform/win32 for
// Windows builds). The page names files with Windows path text ("\" or "/" between names, see
// support/windows_path.h) on every system; the way back, a system path as page text, is the core's
// (sets/path/page_text.h). Forms that cannot exist on the system are refused here, before any file
// is touched.
//
// On POSIX systems a POSIX absolute path appears to the page as the same names behind a root "\"
// ("\home\u\a.txt" is /home/u/a.txt), and the refusals read "unsupported path on Linux: ...".
namespace orvel::platform {

// Page path text as a path of this system. On POSIX: each separator becomes "/", a root the POSIX
// root, "." and ".." stay as they are (canonical_path judges them by the file system). Refuses,
// with the reason in the text, an empty path, a NUL character, and on POSIX drive ("C:\x", "C:x"),
// UNC ("\\server\share"), verbatim ("\\?\...") and device ("\\.\COM1") paths.
[[nodiscard]] support::Result<std::filesystem::path> native_path_from_page(
    std::string_view page_path);

// A "file:" URL as a path of this system. On POSIX: no host or "localhost"; the path segments are
// percent-decoded and must then be UTF-8 and hold no "/", "\" or NUL and not be "." or ".." (the
// URL parser has already applied its own dot segments, so a decoded one could only climb out of
// what the page's URL named). Every other URL fails with "URL is not a valid path"; a host or a
// Windows drive is refused like the page path it stands for.
[[nodiscard]] support::Result<std::filesystem::path> native_path_from_file_url(
    std::string_view url);

// A path as the file system resolves it: absolute, every symbolic link followed (a relative
// target against the link's own folder), no ".", ".." or doubled "/". Its text puts "/" before
// each name on every system, as the scope's patterns read it. Only values made by canonical_path
// exist, so a scope can only ever be asked about a judged path.
class CanonicalPath {
 public:
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] const std::string& text() const { return text_; }
  // How many of the last names do not exist (yet): 0 for an existing file or folder.
  [[nodiscard]] std::size_t missing_names() const { return missing_names_; }

 private:
  friend support::Result<CanonicalPath> canonical_path(const std::filesystem::path& path);
  CanonicalPath(std::string text, std::size_t missing)
      : text_(std::move(text)), path_(text_), missing_names_(missing) {}

  std::string text_;
  std::filesystem::path path_;
  std::size_t missing_names_ = 0;
};

// Resolves `path` name by name the way the kernel does, from the root or, for a relative path,
// from the current directory, so that the answer is the file an operation on `path` reaches:
// - an existing path gives its real location (what realpath gives);
// - a path that does not exist yet gives the real location of its longest existing ancestor
//   followed by the remaining names; a dangling symbolic link counts as its target, which is what
//   creating a file through it would create;
// - ".." after a name that does not exist is refused rather than applied to text, so that it
//   never climbs out of a real folder;
// - an empty path, a NUL character, a name below a file, more than 40 links in a row and every
//   system error other than "no such file" are refused.
[[nodiscard]] support::Result<CanonicalPath> canonical_path(const std::filesystem::path& path);

}  // namespace orvel::platform
