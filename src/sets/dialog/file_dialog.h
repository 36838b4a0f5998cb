#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/answer.h"
#include "platform/dialogs.h"
#include "sets/fs/scope.h"
#include "support/result.h"

// The open and save dialogs: their "options" argument, the request they give, and what happens
// to the user's picks.
namespace orvel::sets::dialog {

// One element of "filters": {"name", "extensions"}, both required.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // as the page writes them: "png", not "*.png"
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
  static support::Result<FileFilter> from_argument(const nlohmann::json& value);
};

// Read and checked, then carried no further: the Linux dialogs have no such modes.
enum class PickerMode { document, media, image, video };
enum class FileAccessMode { copy, scoped };

// The "options" of open.
struct OpenOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> default_path;
  bool recursive = false;
  std::optional<bool> can_create_directories;
  std::optional<PickerMode> picker_mode;
  std::optional<FileAccessMode> file_access_mode;
  static support::Result<OpenOptions> from_argument(const nlohmann::json& value);
};

// The "options" of save.
struct SaveOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
  std::optional<bool> can_create_directories;
  static support::Result<SaveOptions> from_argument(const nlohmann::json& value);
};

// Where a dialog opens, from "defaultPath" (page path text): an existing folder is the starting
// folder itself; anything else names a file: its parent is the starting folder and its last name
// the proposed name. A folder that is not absolute, or that Linux cannot have (a drive, a share),
// is none; the dialog skips one that does not exist. Reads the file system.
struct StartingPlace {
  std::optional<std::filesystem::path> folder;
  std::optional<std::string> file_name;
  friend bool operator==(const StartingPlace&, const StartingPlace&) = default;
};
[[nodiscard]] StartingPlace starting_place(std::string_view default_path);

// The file types of a file pick: one per filter, "*." before each extension; without filters the
// single type "All Files" ("*.*").
[[nodiscard]] std::vector<platform::FileType> file_types(std::span<const FileFilter> filters);

// "directory" and "multiple" as the dialog's mode.
[[nodiscard]] platform::PickMode pick_mode(bool directory, bool multiple);

[[nodiscard]] platform::FileRequest open_request(const OpenOptions& options);
[[nodiscard]] platform::FileRequest save_request(const SaveOptions& options);

// The answer to a closed dialog, after each pick has joined the file-system scope (when there is
// one): a folder with what is directly in it, or everything below it when `recursive`; a file,
// or a save's target, as exactly that file. Null when nothing was picked; a path (page text) for
// the single modes and save; an array of paths for the multiple modes. A pick the page could not
// read back as a path fails the call before anything is admitted; a failed admission answers its
// text, the paths admitted before it staying admitted.
[[nodiscard]] ipc::CommandAnswer finish_pick(platform::PickMode mode, bool recursive,
                                             std::span<const std::filesystem::path> picked,
                                             fs::FsScope* scope);

}  // namespace orvel::sets::dialog
