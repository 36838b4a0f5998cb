#include <string_view>

#include "support/windows_path.h"

#include "support/ascii.h"

namespace orvel::support::winpath {
namespace detail {
namespace {

// Length of the text before the next separator.
std::size_t segment(std::string_view text, bool verbatim) {
  std::size_t i = 0;
  while (i < text.size() && !is_separator(text[i], verbatim)) ++i;
  return i;
}

struct PrefixScan {
  PrefixKind kind;
  std::size_t size;
};

std::optional<PrefixScan> scan_verbatim(std::string_view rest) {
  // The object manager compares "UNC" without regard to case.
  if (starts_with_ignoring_ascii_case(rest, R"(UNC\)")) {
    const std::string_view after = rest.substr(4);
    const std::size_t server = segment(after, true);
    std::size_t size = 8 + server;
    // The separator after the server belongs to the prefix, even before an empty share: a name
    // after "\\?\UNC\srv\\" must never turn into the share when the text is written again.
    if (server < after.size()) size += 1 + segment(after.substr(server + 1), true);
    return PrefixScan{PrefixKind::kVerbatimUnc, size};
  }
  if (starts_with_drive(rest) && (rest.size() == 2 || rest[2] == '\\')) {
    return PrefixScan{PrefixKind::kVerbatimDrive, 6};
  }
  return PrefixScan{PrefixKind::kVerbatim, 4 + segment(rest, true)};
}

std::optional<PrefixScan> scan_prefix(std::string_view path) {
  if (path.size() < 2 || !is_separator(path[0], false) || !is_separator(path[1], false)) {
    if (starts_with_drive(path)) return PrefixScan{PrefixKind::kDrive, 2};
    return std::nullopt;
  }
  // Only the exact "\\?\" turns parsing off; "//?/" is read like any other "\\" form.
  if (path.starts_with(R"(\\?\)")) return scan_verbatim(path.substr(4));
  if (path.size() >= 4 && path[2] == '.' && is_separator(path[3], false)) {
    return PrefixScan{PrefixKind::kDevice, 4 + segment(path.substr(4), false)};
  }
  const std::string_view rest = path.substr(2);
  const std::size_t server = segment(rest, false);
  if (server == 0 || server == rest.size()) return std::nullopt;
  const std::size_t share = segment(rest.substr(server + 1), false);
  if (share == 0) return std::nullopt;
  return PrefixScan{PrefixKind::kUnc, 2 + server + 1 + share};
}

}  // namespace

bool is_separator(char c, bool verbatim) {
  return c == '\\' || (!verbatim && c == '/');
}

bool starts_with_drive(std::string_view text) {
  return text.size() >= 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

bool Layout::verbatim() const {
  return prefix == PrefixKind::kVerbatimDrive || prefix == PrefixKind::kVerbatimUnc ||
         prefix == PrefixKind::kVerbatim;
}

Layout scan(std::string_view path) {
  Layout layout;
  if (const auto prefix = scan_prefix(path)) {
    layout.prefix = prefix->kind;
    layout.prefix_end = prefix->size;
  }
  const bool verbatim = layout.verbatim();
  std::size_t i = layout.prefix_end;
  if (i < path.size() && is_separator(path[i], verbatim)) {
    layout.has_root = true;
    ++i;
  }
  while (i < path.size()) {
    if (is_separator(path[i], verbatim)) {
      ++i;
      continue;
    }
    const std::size_t end = i + segment(path.substr(i), verbatim);
    const std::string_view text = path.substr(i, end - i);
    NameKind kind = NameKind::kNormal;
    if (text == "..") {
      kind = NameKind::kParent;
    } else if (text == ".") {
      // Verbatim paths reach the file system untouched, so their "." stays a name.
      const bool leading = !layout.has_root && i == layout.prefix_end;
      if (!verbatim && !leading) {
        i = end;
        continue;
      }
      kind = NameKind::kCurrent;
    }
    layout.names.push_back({kind, i, end});
    i = end;
  }
  return layout;
}

std::optional<std::string_view> parent(std::string_view path) {
  const Layout layout = scan(path);
  if (layout.names.empty()) return std::nullopt;
  // The "." names right before the last one go with it: the parent of ".\a" is "".
  std::size_t before = layout.names.size() - 1;
  while (before > 0 && layout.names[before - 1].kind == NameKind::kCurrent) --before;
  const std::size_t keep = before > 0 ? layout.names[before - 1].end : layout.body_begin();
  return path.substr(0, keep);
}

bool ends_in_separator(std::string_view path) {
  return !path.empty() && is_separator(path.back(), path.starts_with(R"(\\?\)"));
}

}  // namespace detail

Components split(std::string_view path) {
  const detail::Layout layout = detail::scan(path);
  Components components;
  if (layout.prefix) {
    components.prefix = Prefix{*layout.prefix, std::string(path.substr(0, layout.prefix_end))};
  }
  components.has_root = layout.has_root;
  for (const auto& name : layout.names) {
    components.names.push_back(
        {name.kind, std::string(path.substr(name.begin, name.end - name.begin))});
  }
  return components;
}

bool is_absolute(std::string_view path) {
  const detail::Layout layout = detail::scan(path);
  return layout.prefix && (layout.has_root || *layout.prefix != PrefixKind::kDrive);
}

}  // namespace orvel::support::winpath
