/*
 * Turns paths from a page or a file: URL into Linux paths, and resolves a path to a canonical
 * form. Both converters refuse NUL bytes and Windows prefixes; the URL path also refuses hosts,
 * drive segments, dot segments and names that are not UTF-8. canonical_path keeps the names still
 * to visit on a stack and asks the file system about each. A link pushes its target's names, ".."
 * goes up by text, and names below the first missing one are appended as text and counted.
 */
#include "platform/file_paths.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "support/url.h"
#include "support/utf8.h"
#include "support/windows_path.h"

namespace orvel::platform {
namespace {

namespace winpath = support::winpath;

// Linux's own limit on the links followed while resolving one path.
constexpr std::size_t kMaxLinks = 40;

support::Error not_on_linux(std::string_view path, std::string_view why) {
  return support::make_error("unsupported path on Linux: " + std::string(path) + " (" +
                             std::string(why) + ")");
}

// The return after the switch covers a value outside the listed kinds.
std::string_view why_not_on_linux(winpath::PrefixKind kind) {
  switch (kind) {
    case winpath::PrefixKind::kDrive:
      return "drive letters do not exist here";
    case winpath::PrefixKind::kUnc:
    case winpath::PrefixKind::kVerbatimUnc:
      return "network shares are not paths here";
    case winpath::PrefixKind::kDevice:
      return "device paths do not exist here";
    case winpath::PrefixKind::kVerbatimDrive:
    case winpath::PrefixKind::kVerbatim:
      return "verbatim paths do not exist here";
  }
  return "not a Linux path";
}

// The system reads a path only up to a NUL, which would name another file.
std::optional<support::Error> refuse_nul(std::string_view path) {
  if (path.find('\0') == std::string_view::npos) return std::nullopt;
  return support::make_error("path contains a NUL character");
}

support::Error not_a_path() {
  return support::make_error("URL is not a valid path");
}

// A URL's first segment that Windows reads as a drive: a letter and ':' (the URL parser has
// already turned "C|" into "C:").
bool is_drive_segment(std::string_view segment) {
  return segment.size() == 2 && winpath::detail::starts_with_drive(segment);
}

// Texts that reach the page or a log must be UTF-8, whatever the file system holds.
std::string printable(std::string_view text) {
  return support::to_valid_utf8(text);
}

support::Error unresolvable(std::string_view path, std::string_view why) {
  return support::make_error("cannot resolve " + printable(path) + ": " + std::string(why));
}

std::string system_message(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

// Pushes the names of `text` so that the first one is popped first.
void push_names(std::vector<std::string>& pending, std::string_view text) {
  std::vector<std::string> names;
  std::size_t begin = 0;
  // Going on while begin equals the size takes a last name with no trailing slash. For example,
  // "a//b/" gives a and b (the empty name between slashes is dropped), pushed as b, a, so a is
  // popped first.
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find('/', begin), text.size());
    if (end > begin) names.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  pending.insert(pending.end(), names.rbegin(), names.rend());
}

std::string child(const std::string& folder, std::string_view name) {
  std::string out = folder;
  // Keeps the root "/" from giving "//name".
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

// `folder` is canonical, so its textual parent is its real parent.
std::string parent(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  // "/a/b" gives "/a"; "/a" and "/" both give "/", their last slash being at 0.
  return slash == 0 ? std::string("/") : folder.substr(0, slash);
}

}  // namespace

support::Result<std::filesystem::path> native_path_from_page(std::string_view page_path) {
  if (page_path.empty()) return support::make_error("the path is empty");
  if (auto refused = refuse_nul(page_path)) return *std::move(refused);
  const winpath::Components components = winpath::split(page_path);
  if (components.prefix) return not_on_linux(page_path, why_not_on_linux(components.prefix->kind));
  // A rooted path keeps its leading "/"; a relative one starts with its first name.
  std::string out = components.has_root ? "/" : "";
  for (const auto& name : components.names) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += name.text;
  }
  return std::filesystem::path(out);
}

support::Result<std::filesystem::path> native_path_from_file_url(std::string_view url) {
  auto parsed = support::Url::parse(url);
  if (!parsed || parsed->scheme() != "file" || parsed->has_opaque_path()) return not_a_path();
  // A host of any kind is refused as a network share.
  if (!parsed->host().empty()) {
    return not_on_linux(url, why_not_on_linux(winpath::PrefixKind::kUnc));
  }
  std::string out;
  bool first = true;
  for (const std::string& segment : parsed->path_segments()) {
    const std::string name = support::percent_decode(segment);
    // Only the first segment is checked, after decoding, so an encoded colon is refused as a plain
    // one is.
    if (first && is_drive_segment(name)) {
      return not_on_linux(url, why_not_on_linux(winpath::PrefixKind::kDrive));
    }
    first = false;
    if (name.empty()) continue;  // "//" or a trailing "/"
    // Bytes that are not valid UTF-8 would be changed by to_valid_utf8, so the name is refused.
    if (support::to_valid_utf8(name) != name) return not_a_path();
    // Decoded dot names, or names holding a slash, backslash or NUL, would change which file is
    // meant.
    if (name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
      return not_a_path();
    }
    out += '/';
    out += name;
  }
  if (out.empty()) out = "/";
  return std::filesystem::path(out);
}

support::Result<CanonicalPath> canonical_path(const std::filesystem::path& path) {
  namespace stdfs = std::filesystem;
  const std::string text = path.string();
  if (text.empty()) return support::make_error("the path is empty");
  if (auto refused = refuse_nul(text)) return *std::move(refused);

  // Relative paths start at the current folder, absolute ones at the root.
  std::string resolved = "/";
  if (text.front() != '/') {
    std::error_code error;
    const stdfs::path current = stdfs::current_path(error);
    if (error) return unresolvable(text, system_message(error));
    resolved = current.string();
  }
  std::vector<std::string> pending;
  push_names(pending, text);
  // Links followed over the whole walk, including links inside targets.
  std::size_t links = 0;
  // The number of names appended from the first missing one on; 0 while every name exists.
  std::size_t missing = 0;
  bool resolved_is_folder = true;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (missing > 0) {
      // Below a name that does not exist nothing is a link, and ".." would only be text.
      if (name == ".") continue;
      if (name == "..") return unresolvable(text, "\"..\" after a name that does not exist");
      resolved = child(resolved, name);
      ++missing;
      continue;
    }
    // Names such as "/etc/passwd/x" are refused here: x comes after a regular file.
    if (!resolved_is_folder) return unresolvable(text, "a name below a file");
    if (name == ".") continue;
    if (name == "..") {
      // At the root, ".." stays "/".
      resolved = parent(resolved);
      continue;
    }
    std::string candidate = child(resolved, name);
    std::error_code error;
    // symlink_status does not follow the last name, so a link is seen as itself.
    const stdfs::file_status status = stdfs::symlink_status(candidate, error);
    if (error) {
      // Only a missing name is tolerated; any other error, no permission say, fails the whole
      // resolution.
      if (error != std::errc::no_such_file_or_directory) {
        return unresolvable(text, system_message(error));
      }
      resolved = std::move(candidate);
      missing = 1;
      continue;
    }
    if (stdfs::is_symlink(status)) {
      // Because the count spans the walk, a loop such as a -> b -> a stops after 40 follows.
      if (++links > kMaxLinks) return unresolvable(text, "too many levels of symbolic links");
      const stdfs::path target = stdfs::read_symlink(candidate, error);
      if (error) return unresolvable(text, system_message(error));
      const std::string target_text = target.string();
      if (target_text.empty()) return unresolvable(text, "a link without a target");
      // The target is read from the link's own folder, which `resolved` still is.
      if (target_text.front() == '/') resolved = "/";
      // The target's names go above the rest of the path. For link /x -> y/z with c still pending,
      // the stack becomes c, z, y and resolves to /y/z/c.
      push_names(pending, target_text);
      continue;
    }
    // Recorded so that a name after a file is refused on the next turn.
    resolved_is_folder = stdfs::is_directory(status);
    resolved = std::move(candidate);
  }
  // For "/a/new/f" where only /a exists, this gives "/a/new/f" with a count of 2.
  return CanonicalPath(std::move(resolved), missing);
}

}  // namespace orvel::platform
