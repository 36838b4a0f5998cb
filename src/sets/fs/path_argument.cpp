/*
 * Classifies the page's path text as a URL or a plain path when it is parsed, refusing parent
 * names in plain paths. A URL becomes page text only later, through page_text.
 */
#include "sets/fs/path_argument.h"

#include "ipc/arguments.h"
#include "platform/file_paths.h"
#include "sets/path/page_text.h"
#include "support/url.h"

namespace orvel::sets::fs {
namespace {

bool has_parent_name(std::string_view text) {
  std::size_t begin = 0;
  // The loop also runs at begin == size, so the last name is checked. For "a/..", ".." is found as
  // the final name.
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("/\\", begin), text.size());
    if (text.substr(begin, end - begin) == "..") return true;
    begin = end + 1;
  }
  return false;
}

}  // namespace

support::Result<PathArgument> PathArgument::parse(std::string_view text) {
  if (const auto url = support::Url::parse(text); url && url->scheme().size() > 1) {
    // A URL returns before the ".." test, so its path is judged only after conversion.
    return PathArgument{Kind::url, std::string(text)};
  }
  if (has_parent_name(text)) {
    return support::make_error(
        "Unsafe FilePath: cannot traverse directory, rewrite the path without the use of `../`");
  }
  return PathArgument{Kind::plain, std::string(text)};
}

support::Result<PathArgument> PathArgument::from_argument(const nlohmann::json& value) {
  if (!value.is_string()) {
    return support::make_error(
        ipc::invalid_type(value, "a string representing an file URL or a path"));
  }
  return parse(value.get_ref<const std::string&>());
}

support::Result<std::string> PathArgument::page_text() const {
  if (kind == Kind::plain) return text;
  auto native = platform::native_path_from_file_url(text);
  // The conversion's own error passes through unchanged. Only a native path that has no page text
  // gets "URL is not a valid path".
  if (!native) return std::move(native).error();
  auto page = path::page_text_of(native.value());
  if (!page) return support::make_error("URL is not a valid path");
  return page;
}

}  // namespace orvel::sets::fs
