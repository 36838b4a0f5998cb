#include <string_view>

#include "support/windows_path.h"

namespace orvel::support::winpath {
namespace {

// The last name when it is a normal one; "..", a prefix or a root has no file name.
std::optional<std::string_view> file_name(std::string_view path) {
  const detail::Layout layout = detail::scan(path);
  if (layout.names.empty() || layout.names.back().kind != NameKind::kNormal) return std::nullopt;
  const auto& last = layout.names.back();
  return path.substr(last.begin, last.end - last.begin);
}

// After the last "."; a name whose only "." leads it (".bashrc") has none.
std::optional<std::string_view> extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace

Result<std::string> dirname(std::string_view path) {
  const auto up = detail::parent(path);
  if (!up) return make_error("path does not have a parent");
  return strip_verbatim_prefix(*up);
}

Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
  std::optional<std::string_view> name = file_name(path);
  if (!name) return make_error("path does not have a basename");
  if (ext && name->ends_with(*ext)) name->remove_suffix(ext->size());
  return std::string(*name);
}

Result<std::string> extname(std::string_view path) {
  const auto name = file_name(path);
  const auto ext = name ? extension(*name) : std::nullopt;
  if (!ext) return make_error("path does not have an extension");
  return std::string(*ext);
}

}  // namespace orvel::support::winpath
