#pragma once

#include <sys/types.h>
#include <sys/xattr.h>

#include <filesystem>
#include <map>
#include <string>

namespace orvel::tests {

// Every extended attribute of `path` (not following a link) with its value, an ACL's among them.
inline std::map<std::string, std::string> extended_attributes(const std::filesystem::path& path) {
  std::map<std::string, std::string> found;
  std::string names(4096, '\0');
  const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
  for (std::size_t start = 0; size > 0 && start < static_cast<std::size_t>(size);) {
    const std::string name(names.data() + start);
    start += name.size() + 1;
    std::string value(4096, '\0');
    const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    found[name] = value;
  }
  return found;
}

}  // namespace orvel::tests
