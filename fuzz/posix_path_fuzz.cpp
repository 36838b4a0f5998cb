// The POSIX file-system boundary. The first byte chooses what is fuzzed:
// - page path text: a refused text holds a NUL, is empty or has a Windows prefix; an accepted
//   one gives a POSIX path without a backslash, a NUL or a doubled "/", and the page form of
//   that path gives the same POSIX path again (a round trip);
// - file URLs: an accepted URL gives an absolute, UTF-8 path without "." or ".." names;
// - canonical paths in a small tree of folders, a file and links (up, out to "/", loops,
//   dangling): every answer is absolute with no ".", ".." or doubled "/", and an answer with
//   nothing missing is what the system's realpath gives.

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/file_paths.h"
#include "sets/path/page_text.h"
#include "support/utf8.h"
#include "support/windows_path.h"

namespace {

namespace stdfs = std::filesystem;
namespace platform = orvel::platform;
using orvel::fuzz::check;

void check_clean_absolute(const std::string& path, std::string_view what) {
  check(path.starts_with('/'), what, path);
  check(path.find('\0') == std::string::npos, what, path);
  check(path == "/" || !path.ends_with('/'), what, path);
  for (const std::string_view bad : {"//", "/./", "/../"}) {
    check(path.find(bad) == std::string::npos, what, path);
  }
  check(!path.ends_with("/.") && !path.ends_with("/.."), what, path);
}

void fuzz_page_path(std::string_view text) {
  const auto posix = platform::native_path_from_page(text);
  if (!posix) {
    const bool has_prefix = orvel::support::winpath::split(text).prefix.has_value();
    check(text.empty() || text.find('\0') != std::string_view::npos || has_prefix,
          "only empty, NUL and Windows-only paths are refused", posix.error().message);
    return;
  }
  const std::string native = posix->string();
  check(native.find('\\') == std::string::npos && native.find('\0') == std::string::npos &&
            native.find("//") == std::string::npos,
        "a POSIX path has one '/' between names", native);
  const auto page = orvel::sets::path::page_text_of(*posix);
  if (!page) return;  // a name the page cannot write back (not UTF-8)
  const auto again = platform::native_path_from_page(page.value());
  check(again.ok() && again->string() == native, "page form and POSIX form round-trip",
        native + " " + page.value());
}

void fuzz_file_url(std::string_view text) {
  const auto posix = platform::native_path_from_file_url(text);
  if (!posix) return;
  const std::string native = posix->string();
  check_clean_absolute(native, "a file URL names a clean absolute path");
  check(orvel::support::is_valid_utf8(native), "a file URL's path is UTF-8", native);
}

// The tree: root/a (the current directory), root/a/b, root/f, and links root/a/up -> ..,
// root/loop <-> root/loop2, root/out -> /, root/rel -> a/b, root/dangling -> nowhere/x.
const stdfs::path& tree() {
  static const stdfs::path root = [] {
    // One fixed place, made afresh: libFuzzer ends the process without running exit handlers.
    const stdfs::path made = stdfs::temp_directory_path() / "orvel-posix-fuzz";
    stdfs::remove_all(made);
    stdfs::create_directories(made / "a" / "b");
    std::ofstream(made / "f") << "x";
    stdfs::create_symlink("..", made / "a" / "up");
    stdfs::create_symlink("loop2", made / "loop");
    stdfs::create_symlink("loop", made / "loop2");
    stdfs::create_symlink("/", made / "out");
    stdfs::create_symlink("a/b", made / "rel");
    stdfs::create_symlink("nowhere/x", made / "dangling");
    stdfs::current_path(made / "a");
    return made;
  }();
  return root;
}

void fuzz_canonical(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 13> kNames = {
      "a", "b", "f", "up", "loop", "loop2", "out", "rel", "dangling", "..", ".", "x", "tmp"};
  // The first byte says whether the path starts at the tree's root or at the current directory.
  std::string path = (size > 0 && (data[0] & 1)) ? tree().string() : "";
  for (std::size_t i = 1; i < size; ++i) {
    if (!path.empty() || i > 1) path += '/';
    path += kNames[data[i] % kNames.size()];
  }
  if (path.empty()) return;
  tree();
  const auto canonical = platform::canonical_path(path);
  if (!canonical) return;
  check_clean_absolute(canonical->text(), "a canonical path is clean and absolute");
  if (canonical->missing_names() > 0) return;
  char resolved[PATH_MAX];
  check(realpath(path.c_str(), resolved) != nullptr, "an existing canonical path exists", path);
  check(canonical->text() == resolved, "the canonical path is realpath's", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = orvel::fuzz::text_of(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      fuzz_page_path(text);
      break;
    case 1:
      fuzz_file_url(text);
      break;
    default:
      fuzz_canonical(data + 1, size - 1);
      break;
  }
  return 0;
}
