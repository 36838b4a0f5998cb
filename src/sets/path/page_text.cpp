/*
 * Converts a native filesystem path into the page's Windows-style text name by name, refusing any
 * name that would not read back unchanged.
 */
#include "sets/path/page_text.h"

#include <string_view>

#include "support/utf8.h"

namespace orvel::sets::path {
namespace {

// u8string() rather than string(): on Windows string() converts to the ANSI code page.
std::string utf8_of(const std::filesystem::path& part) {
  const std::u8string text = part.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

support::Result<std::string> page_text_of(const std::filesystem::path& native) {
  std::string out = utf8_of(native.root_name());
  if (native.has_root_directory()) out += '\\';
  bool first = true;
  for (const auto& part : native.relative_path()) {
    const std::string name = utf8_of(part);
    if (name.empty()) continue;  // what a trailing separator leaves
    // to_valid_utf8 returning different text means some bytes had to be replaced, so the name is
    // not UTF-8.
    if (name.find('\0') != std::string::npos || support::to_valid_utf8(name) != name) {
      return support::make_error("a name of the path is not UTF-8 text");
    }
    if (name.find('\\') != std::string::npos) {
      return support::make_error("the name " + name +
                                 " holds a backslash, a separator to the page");
    }
    // The flag keeps a separator from being added after the root, so "C:" with a root and "Users"
    // gives "C:\Users".
    if (!first) out += '\\';
    out += name;
    first = false;
  }
  return out;
}

}  // namespace orvel::sets::path
