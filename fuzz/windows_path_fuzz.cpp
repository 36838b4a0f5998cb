// Windows path text. The input's lines are a current directory and path pieces. Properties:
// normalising twice changes nothing; resolving against an absolute current directory answers an
// absolute, normalised path; joining a joined path again changes nothing (but for a bare drive);
// the verbatim simplification is idempotent and never changes a path that is not verbatim; the
// parts of a path (file name, extension, parent) agree with each other; UTF-8 text stays UTF-8.

#include <span>

#include "fuzz_support.h"
#include "support/utf8.h"
#include "support/windows_path.h"

namespace {

namespace winpath = orvel::support::winpath;
using orvel::fuzz::check;

void check_text(std::string_view input, const std::string& output, std::string_view what) {
  if (orvel::support::is_valid_utf8(input)) {
    check(orvel::support::is_valid_utf8(output), what, std::string(input) + " gave " + output);
  }
}

void check_one_path(const std::string& path) {
  const std::string normal = winpath::normalize(path);
  check(winpath::normalize(normal) == normal, "normalize is idempotent", path + " gave " + normal);
  check_text(path, normal, "normalize keeps UTF-8");

  const std::string stripped = winpath::strip_verbatim_prefix(path);
  check(winpath::strip_verbatim_prefix(stripped) == stripped, "strip is idempotent", path);
  check(path.starts_with(R"(\\?\)") || stripped == path, "strip changes only verbatim paths", path);

  const auto name = winpath::basename(path);
  const auto extension = winpath::extname(path);
  const auto parent = winpath::dirname(path);
  if (extension) {
    check(name.ok(), "a path with an extension has a file name", path);
    check(name->ends_with("." + *extension), "the extension ends the file name", path);
    const auto stem = winpath::basename(path, "." + *extension);
    check(stem.ok() && *stem + "." + *extension == *name, "basename takes off the extension", path);
  }
  if (name) {
    // Only "\\" separates in a verbatim path; "/" does too in every other.
    const bool verbatim = path.starts_with(R"(\\?\)");
    check(!name->empty() && name->find_first_of(verbatim ? "\\" : "\\/") == std::string::npos,
          "a file name is one non-empty name", path);
  }
  if (parent) {
    check(parent->size() < path.size(), "the parent is shorter than the path", path);
    check_text(path, *parent, "dirname keeps UTF-8");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = orvel::fuzz::lines_of(orvel::fuzz::text_of(data, size));
  if (lines.empty()) return 0;
  for (const auto& line : lines) check_one_path(line);

  const std::span<const std::string> pieces(lines.begin() + 1, lines.end());
  const std::string joined = winpath::join(pieces);
  // A bare drive ("C:", left by "C:x" and "..") is the exception: joined as a piece it gains the
  // separator every piece gains, and so becomes the drive's root.
  const bool bare_drive = joined.size() == 2 && winpath::detail::starts_with_drive(joined);
  const std::string joined_again = winpath::join(std::span<const std::string>(&joined, 1));
  check(bare_drive || joined_again == joined, "joining a joined path changes nothing", joined);

  const std::string& current_dir = lines[0];
  if (!winpath::is_absolute(current_dir)) return 0;
  const std::string resolved = winpath::resolve(pieces, current_dir);
  check(winpath::is_absolute(resolved), "resolve answers an absolute path", resolved);
  check(winpath::normalize(resolved) == resolved, "resolve answers a normalised path", resolved);
  return 0;
}
