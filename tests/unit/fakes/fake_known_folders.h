#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/known_folders.h"

namespace orvel::fakes {

// Known folders a test sets up: a folder it did not set is one the system cannot find.
class FakeKnownFolders final : public platform::KnownFolders {
 public:
  std::optional<std::filesystem::path> folder(platform::Folder folder) const override {
    const auto found = folders.find(folder);
    if (found == folders.end()) return std::nullopt;
    return found->second;
  }

  support::Result<std::filesystem::path> current_directory() const override {
    if (current_directory_error) return support::make_error(*current_directory_error);
    return current;
  }

  std::map<platform::Folder, std::filesystem::path> folders;
  std::filesystem::path current = "/work/current";
  std::optional<std::string> current_directory_error;
};

}  // namespace orvel::fakes
