/*
 * Copies the extended attributes of one open file onto another through the descriptor-based xattr
 * calls. Both readers start with a 256-byte buffer and, on ERANGE, ask for the size needed and try
 * again. copy_extended_attributes lists both files before touching `to`. It then removes the names
 * only `to` has, and sets each value of `from` unless `to` already holds an equal one, reporting
 * whether anything changed.
 */
#ifndef _WIN32

#include "platform/posix/file_attributes.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace orvel::platform::posix {
namespace {

// The names of the attributes of `file` the process may list; none on a file system without
// attributes. Nothing when they cannot be listed. Most files have none, which one call tells.
std::optional<std::vector<std::string>> attribute_names(int file) {
  std::vector<char> list(256);
  ssize_t size = 0;
  while ((size = ::flistxattr(file, list.data(), list.size())) < 0) {
    if (errno == ENOTSUP) return std::vector<std::string>{};
    if (errno != ERANGE) return std::nullopt;
    // With a null buffer, flistxattr answers only the size the list needs now.
    const ssize_t needed = ::flistxattr(file, nullptr, 0);
    if (needed < 0) return std::nullopt;
    list.resize(static_cast<std::size_t>(needed) + 1);  // grown meanwhile: ERANGE again
  }
  std::vector<std::string> names;
  // The list is names, each ended by a NUL: "user.a\0user.b\0" with size 14 gives "user.a", then
  // "user.b".
  for (std::size_t start = 0; start < static_cast<std::size_t>(size);) {
    std::string name(list.data() + start);
    start += name.size() + 1;
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// The bytes of attribute `name` of `file`, or nothing when they cannot be read; ENOTSUP is not
// special here.
std::optional<std::vector<char>> attribute_value(int file, const std::string& name) {
  std::vector<char> value(256);
  ssize_t size = 0;
  while ((size = ::fgetxattr(file, name.c_str(), value.data(), value.size())) < 0) {
    if (errno != ERANGE) return std::nullopt;
    const ssize_t needed = ::fgetxattr(file, name.c_str(), nullptr, 0);
    if (needed < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(needed) + 1);
  }
  // Cut to the length read, so values compare by content.
  value.resize(static_cast<std::size_t>(size));
  return value;
}

}  // namespace

AttributeCopy copy_extended_attributes(int from, int to) {
  const auto names = attribute_names(from);
  const auto present = attribute_names(to);
  // Either list failing ends the copy before `to` is changed.
  if (!names || !present) return AttributeCopy::failed;
  const auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  AttributeCopy outcome = AttributeCopy::unchanged;
  for (const std::string& name : *present) {
    if (has(*names, name)) continue;
    // A failed removal stops the copy with `to` partly changed.
    if (::fremovexattr(to, name.c_str()) != 0) return AttributeCopy::failed;
    outcome = AttributeCopy::changed;
  }
  for (const std::string& name : *names) {
    const auto value = attribute_value(from, name);
    if (!value) return AttributeCopy::failed;
    // Comparing optionals: a value `to` cannot read differs from any read one, so it is set.
    if (has(*present, name) && attribute_value(to, name) == value) continue;
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
      return AttributeCopy::failed;
    }
    outcome = AttributeCopy::changed;
  }
  return outcome;
}

}  // namespace orvel::platform::posix

#endif  // _WIN32
