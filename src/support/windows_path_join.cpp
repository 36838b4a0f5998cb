#include <string_view>
#include <vector>

#include "support/windows_path.h"

namespace orvel::support::winpath {
namespace {

using detail::Layout;
using detail::NameSpan;

std::string_view text_of(std::string_view path, const NameSpan& name) {
  return path.substr(name.begin, name.end - name.begin);
}

bool is_bare_drive(const Layout& layout, std::string_view path) {
  return layout.prefix == PrefixKind::kDrive && layout.prefix_end == path.size();
}

bool is_drive_relative(std::string_view path) {
  const Layout layout = detail::scan(path);
  return layout.prefix == PrefixKind::kDrive && !layout.has_root;
}

bool ends_in_separator(std::string_view path) {
  return !path.empty() && detail::is_separator(path.back(), false);
}

// A verbatim base takes no "." or ".." from the file system, so the piece's names are applied
// here: a root keeps only the prefix, ".." drops a preceding normal name, "." goes.
std::string append_to_verbatim(std::string_view base, const Layout& base_layout,
                               std::string_view piece, const Layout& piece_layout) {
  struct Part {
    NameKind kind;
    std::string_view text;
  };
  bool root = base_layout.has_root;
  std::vector<Part> names;
  for (const auto& name : base_layout.names) names.push_back({name.kind, text_of(base, name)});
  if (piece_layout.has_root) {
    root = true;
    names.clear();
  }
  for (const auto& name : piece_layout.names) {
    if (name.kind == NameKind::kCurrent) continue;
    if (name.kind == NameKind::kParent) {
      if (!names.empty() && names.back().kind == NameKind::kNormal) names.pop_back();
      continue;
    }
    names.push_back({name.kind, text_of(piece, name)});
  }
  std::string out(base.substr(0, base_layout.prefix_end));
  if (root || !names.empty()) out += '\\';
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '\\';
    out += names[i].text;
  }
  return out;
}

// Lexical normalisation shared by normalize and join. Works on the parts rather than on the
// growing text, so that a name can never turn into a prefix of the answer.
std::string normalize_lexically(std::string_view path) {
  const Layout layout = detail::scan(path);
  std::vector<std::string_view> names;
  for (const auto& name : layout.names) {
    if (name.kind == NameKind::kCurrent) continue;
    if (name.kind == NameKind::kParent) {
      if (!names.empty()) names.pop_back();  // never above the start, root or prefix
      continue;
    }
    names.push_back(text_of(path, name));
  }
  std::string out(path.substr(0, layout.prefix_end));
  if (layout.has_root) {
    out += '\\';
  } else if (!layout.prefix && !names.empty() && detail::starts_with_drive(names.front())) {
    out += ".\\";  // "C:x" standing first would name drive C
  }
  // No "\" between a bare drive and a name: "C:a" is relative to drive C's current directory.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '\\';
    out += names[i];
  }
  return strip_verbatim_prefix(out);
}

// A drive-relative path made absolute the way Windows does: on the current directory when that
// is on the same drive, else on the drive's root.
std::string anchor_drive_relative(std::string_view path, std::string_view current_dir) {
  const auto same_letter = [&](char letter) {
    return (letter | 0x20) == (path[0] | 0x20);  // both ASCII letters
  };
  const Layout current = detail::scan(current_dir);
  bool same_drive = false;
  if (current.has_root && current.prefix == PrefixKind::kDrive) {
    same_drive = same_letter(current_dir[0]);
  } else if (current.has_root && current.prefix == PrefixKind::kVerbatimDrive) {
    same_drive = same_letter(current_dir[4]);
  }
  const std::string base =
      same_drive ? std::string(current_dir) : std::string(path.substr(0, 2)) + '\\';
  const std::string_view rest = path.substr(2);
  return rest.empty() ? base : append(base, rest);
}

}  // namespace

std::string append(std::string_view base, std::string_view piece) {
  const Layout piece_layout = detail::scan(piece);
  if (piece_layout.prefix) return std::string(piece);
  const Layout base_layout = detail::scan(base);
  if (base_layout.verbatim() && !piece.empty()) {
    return append_to_verbatim(base, base_layout, piece, piece_layout);
  }
  if (piece_layout.has_root) {
    std::string out(base.substr(0, base_layout.prefix_end));
    out += piece;
    return out;
  }
  std::string out(base);
  if (!base.empty() && !detail::is_separator(base.back(), base_layout.verbatim()) &&
      !is_bare_drive(base_layout, base)) {
    out += '\\';
  }
  out += piece;
  return out;
}

Result<std::string> normalize(std::string_view path) {
  if (auto refused = detail::refuse_nul(path)) return *std::move(refused);
  std::string result = normalize_lexically(path);
  if (path.empty()) return result;
  const bool trailing = ends_in_separator(path);
  if (result.empty()) {
    // Everything cancelled out: the answer is still a relative path, never a root.
    std::string_view trimmed = path;
    while (ends_in_separator(trimmed)) trimmed.remove_suffix(1);
    result = trimmed == ".." ? ".." : ".";
    if (trailing) result += '\\';
    return result;
  }
  if (!trailing) return result;
  if (result == "\\") return result;  // "\\" would start a UNC path
  if (is_bare_drive(detail::scan(result), result)) return result + ".\\";  // not "C:\"
  // A root already ending in "\" gets a second one ("C:\\"), which Windows reads as "C:\".
  return result + '\\';
}

Result<std::string> join(std::span<const std::string> pieces) {
  std::string text;
  for (const auto& piece : pieces) {
    if (auto refused = detail::refuse_nul(piece)) return *std::move(refused);
    text += piece;
    if (!piece.empty() && !ends_in_separator(piece)) text += '\\';
  }
  std::string result = normalize_lexically(text);
  if (result.empty()) return std::string(".");
  return result;
}

Result<std::string> resolve(std::span<const std::string> pieces, std::string_view current_dir) {
  std::string joined(current_dir);
  for (const auto& piece : pieces) {
    if (auto refused = detail::refuse_nul(piece)) return *std::move(refused);
    joined = append(joined, piece);
  }
  // Unlike normalize, names go through the joining rule, so a name "D:x" restarts the path.
  const Layout layout = detail::scan(joined);
  std::string result = joined.substr(0, layout.prefix_end);
  if (layout.prefix == PrefixKind::kDrive && !layout.has_root) {
    result = anchor_drive_relative(result, current_dir);
  }
  if (layout.has_root) result = append(result, "\\");
  for (const auto& name : layout.names) {
    if (name.kind == NameKind::kCurrent) continue;
    if (name.kind == NameKind::kParent) {
      if (const auto up = detail::parent(result)) result = std::string(*up);
      continue;
    }
    result = append(result, text_of(joined, name));
    if (is_drive_relative(result)) result = anchor_drive_relative(result, current_dir);
  }
  return strip_verbatim_prefix(result);
}

Error current_dir_error(std::string_view system_message) {
  return make_error("failed to read current dir: " + std::string(system_message));
}

}  // namespace orvel::support::winpath
