#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

// Windows paths as text. The page sends and receives Windows paths whatever the host, so these
// functions apply the Windows rules on every platform (std::filesystem::path would apply the
// host's): "/" and "\" both separate, except after a verbatim "\\?\" prefix where only "\" does,
// and every separator this code writes is "\". Text is UTF-8.
namespace orvel::support::winpath {

enum class PrefixKind {
  kDrive,          // C:
  kUnc,            // \\server\share
  kDevice,         // \\.\COM1
  kVerbatimDrive,  // \\?\C:
  kVerbatimUnc,    // \\?\UNC\server\share
  kVerbatim,       // \\?\anything-else
};

struct Prefix {
  PrefixKind kind = PrefixKind::kDrive;
  std::string text;  // as written, separators included
  friend bool operator==(const Prefix&, const Prefix&) = default;
};

enum class NameKind {
  kCurrent,  // "." where it is kept: first name of a path without root, or any "." after "\\?\"
  kParent,   // ".."
  kNormal,
};

struct Name {
  NameKind kind = NameKind::kNormal;
  std::string text;
  friend bool operator==(const Name&, const Name&) = default;
};

// A path read as prefix, root and names. Runs of separators count as one, a trailing separator
// adds nothing and "." is dropped except where NameKind::kCurrent says it is kept.
struct Components {
  std::optional<Prefix> prefix;
  bool has_root = false;  // a separator right after the prefix, or at the start
  std::vector<Name> names;
  friend bool operator==(const Components&, const Components&) = default;
};

[[nodiscard]] Components split(std::string_view path);

// A drive followed by a separator, or any UNC, device or verbatim prefix. "\x" and "C:x" are not.
[[nodiscard]] bool is_absolute(std::string_view path);

// The joining rule used wherever a path is extended: a piece with a prefix, or absolute, replaces
// `base`; a piece with a root keeps only the base's prefix; onto a verbatim base the piece's names
// are applied one by one; otherwise the piece is appended after a "\" (none after a bare "C:").
[[nodiscard]] std::string append(std::string_view base, std::string_view piece);

// "\\?\C:\..." without its first four characters when the ordinary drive path names the same
// file; any other text unchanged.
[[nodiscard]] std::string strip_verbatim_prefix(std::string_view path);

// The path operations offered to the page. They are text functions: a NUL character is text
// here like any other (the file-system boundary refuses it), and only dirname, basename and
// extname fail, for a path that has no such part.

// Lexical clean-up: separators become "\", "." goes, ".." removes the name before it but never
// climbs above the start, root or prefix. A trailing separator of the input is kept. Idempotent.
[[nodiscard]] std::string normalize(std::string_view path);

// The pieces concatenated with "\" and then normalised; an absolute piece does not restart the
// path. Nothing gives ".".
[[nodiscard]] std::string join(std::span<const std::string> pieces);

// The pieces joined one after another onto `current_dir` by the joining rule, then normalised;
// a name with a drive ("D:x") restarts the path, as the joining rule has it, except inside a
// verbatim path, where every name is literal. With an absolute `current_dir` the answer is
// absolute: a drive-relative start "D:x" is taken from `current_dir` when that is on drive D,
// else from the root of D, as often as one turns up.
[[nodiscard]] std::string resolve(std::span<const std::string> pieces,
                                  std::string_view current_dir);

// The path without its last name and the "." names right before it, as written; fails for a
// path that is only a prefix or root.
[[nodiscard]] Result<std::string> dirname(std::string_view path);

// The last name, less `ext` when it ends with exactly that text ("." included only if given).
[[nodiscard]] Result<std::string> basename(std::string_view path,
                                           std::optional<std::string_view> ext = std::nullopt);

// The text after the last "." of the last name; ".bashrc" has none, "name." has "".
[[nodiscard]] Result<std::string> extname(std::string_view path);

// The failure of resolve's caller when the system cannot report its current directory.
[[nodiscard]] Error current_dir_error(std::string_view system_message);

namespace detail {

// Where the parts of a path lie in its text; shared by the operations, which answer "as written".
struct NameSpan {
  NameKind kind = NameKind::kNormal;
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct Layout {
  std::optional<PrefixKind> prefix;
  std::size_t prefix_end = 0;
  bool has_root = false;
  std::vector<NameSpan> names;

  [[nodiscard]] bool verbatim() const;
  [[nodiscard]] std::size_t body_begin() const { return prefix_end + (has_root ? 1 : 0); }
};

[[nodiscard]] Layout scan(std::string_view path);
[[nodiscard]] bool is_separator(char c, bool verbatim);
// An ASCII letter followed by ':'.
[[nodiscard]] bool starts_with_drive(std::string_view text);
// The path less its last name, as written; nullopt when only a prefix and/or root is left.
[[nodiscard]] std::optional<std::string_view> parent(std::string_view path);
// Whether the path's text ends in a separator, as the path's own form reads separators.
[[nodiscard]] bool ends_in_separator(std::string_view path);

}  // namespace detail

}  // namespace orvel::support::winpath
