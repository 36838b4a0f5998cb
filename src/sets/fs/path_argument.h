#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace orvel::sets::fs {

// A file named by the page: a URL or a plain path, as text.
// - Text that parses as an absolute URL whose scheme is longer than one letter is a URL ("C:\x"
//   parses with the one-letter scheme "c" and stays a plain path).
// - A plain path may not hold a ".." name ("/" and "\" both separate): it is refused at once
//   with "Unsafe FilePath: cannot traverse directory, rewrite the path without the use of
//   `../`". Relative paths and "." names pass.
// A URL is turned into a path only when the command resolves it (page_text).
struct PathArgument {
  enum class Kind { url, plain };
  Kind kind = Kind::plain;
  std::string text;

  // Reads text; the failures are the argument failures of the "path" key.
  [[nodiscard]] static support::Result<PathArgument> parse(std::string_view text);
  static support::Result<PathArgument> from_argument(const nlohmann::json& value);

  // The path as page text ("\home\u\a.txt" for file:///home/u/a.txt). A URL that names no local
  // file fails with "URL is not a valid path", or with the file-system boundary's refusal of a
  // form Linux does not have (a host, a drive).
  [[nodiscard]] support::Result<std::string> page_text() const;
};

}  // namespace orvel::sets::fs
