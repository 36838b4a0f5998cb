#include <string_view>
#include <vector>

#include "support/windows_path.h"

#include "support/ascii.h"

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

// The resolution rule: `path` made absolute and normalised. A root joins "\", "." goes, ".."
// removes the last name, and a name is joined by the joining rule, so that outside a verbatim
// path a name with a drive ("D:x") restarts the path. A drive-relative start is anchored the way
// Windows anchors it: on the current directory when that is on the same drive, else on the
// drive's root; every restart anchors again. `restart_on_drive_names` is off for the current
// directory itself, whose names are taken as they stand so that anchoring always ends.
std::string resolve_text(std::string_view path, std::string_view current_dir,
                         bool restart_on_drive_names) {
  std::string result;
  const auto anchor_on_drive = [&](char letter) {
    const Layout current = detail::scan(current_dir);
    std::optional<char> current_letter;
    if (current.has_root && current.prefix == PrefixKind::kDrive) current_letter = current_dir[0];
    if (current.has_root && current.prefix == PrefixKind::kVerbatimDrive) {
      current_letter = current_dir[4];
    }
    if (current_letter && ascii_lower(*current_letter) == ascii_lower(letter)) {
      result = resolve_text(current_dir, current_dir, false);
    } else {
      result = std::string{letter, ':', '\\'};
    }
  };
  const auto add_name = [&](NameKind kind, std::string_view text) {
    if (kind == NameKind::kCurrent) return;
    if (kind == NameKind::kParent) {
      if (const auto up = detail::parent(result)) result = std::string(*up);
      return;
    }
    if (!result.empty() && !detail::ends_in_separator(result)) result += '\\';
    result += text;
  };

  const Layout layout = detail::scan(path);
  if (layout.prefix == PrefixKind::kDrive && !layout.has_root) {
    anchor_on_drive(path[0]);
  } else {
    result = path.substr(0, layout.prefix_end);
    if (layout.has_root) result = append(result, "\\");
  }
  const bool verbatim = layout.verbatim();
  for (const auto& name : layout.names) {
    std::string_view text = text_of(path, name);
    if (!verbatim && restart_on_drive_names) {
      // The name holds no separator, so what follows each drive is one name again ("E:L:").
      bool restarted = false;
      while (detail::starts_with_drive(text)) {
        anchor_on_drive(text[0]);
        text.remove_prefix(2);
        restarted = true;
      }
      if (restarted) {
        if (!text.empty()) add_name(detail::scan(text).names.front().kind, text);
        continue;
      }
    }
    // In a verbatim path every name is literal, whatever it holds.
    add_name(name.kind, text);
  }
  return result;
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

std::string normalize(std::string_view path) {
  std::string result = normalize_lexically(path);
  if (path.empty()) return result;
  const bool trailing = detail::ends_in_separator(path);
  if (result.empty()) {
    // Everything cancelled out: the answer is still a relative path, never a root.
    std::string_view trimmed = path;
    while (detail::ends_in_separator(trimmed)) trimmed.remove_suffix(1);
    result = trimmed == ".." ? ".." : ".";
    if (trailing) result += '\\';
    return result;
  }
  if (!trailing || detail::ends_in_separator(result)) return result;
  // "C:" with a separator would be the root of drive C.
  if (is_bare_drive(detail::scan(result), result)) return result + ".\\";
  return result + '\\';
}

std::string join(std::span<const std::string> pieces) {
  std::string text;
  for (const auto& piece : pieces) {
    text += piece;
    if (!piece.empty() && !detail::ends_in_separator(text)) text += '\\';
  }
  std::string result = normalize_lexically(text);
  if (result.empty()) return ".";
  return result;
}

std::string resolve(std::span<const std::string> pieces, std::string_view current_dir) {
  std::string joined(current_dir);
  for (const auto& piece : pieces) joined = append(joined, piece);
  return strip_verbatim_prefix(resolve_text(joined, current_dir, true));
}

Error current_dir_error(std::string_view system_message) {
  return make_error("failed to read current dir: " + std::string(system_message));
}

}  // namespace orvel::support::winpath
