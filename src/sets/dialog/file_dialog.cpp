/*
 * Reads the open and save dialogs' "options" records from the page's JSON, turns them into a
 * platform FileRequest, and builds the page's answer once the dialog closes. The from_argument
 * readers fill OpenOptions and SaveOptions. open_request and save_request then use starting_place,
 * file_types and pick_mode to fill the request. finish_pick converts what was picked into page
 * path text and admits each pick to the file-system scope. The page's "defaultPath" is split as a
 * Windows-style path and rebuilt before the file system is consulted.
 */
#include "sets/dialog/file_dialog.h"

#include <array>
#include <system_error>
#include <utility>

#include "ipc/arguments.h"
#include "ipc/record_reader.h"
#include "ipc/variant_reader.h"
#include "platform/file_paths.h"
#include "sets/path/page_text.h"
#include "support/windows_path.h"

namespace orvel::sets::dialog {
namespace {

namespace winpath = support::winpath;

// Each name sits at its enumerator's index, so the index read_unit_variant finds is the enum
// value; the static_asserts tie the last enumerator to each array's size.
constexpr std::array<std::string_view, 4> kPickerModes = {"document", "media", "image", "video"};
constexpr std::array<std::string_view, 2> kFileAccessModes = {"copy", "scoped"};
static_assert(static_cast<std::size_t>(PickerMode::video) + 1 == kPickerModes.size());
static_assert(static_cast<std::size_t>(FileAccessMode::scoped) + 1 == kFileAccessModes.size());

// "defaultPath" is named so in the reader's message.
support::Result<std::string> path_string(const nlohmann::json& value) {
  // Anything but a JSON string fails with the reader's "invalid type" text naming "path string".
  if (!value.is_string()) return support::make_error(ipc::invalid_type(value, "path string"));
  return value.get<std::string>();
}

support::Result<PickerMode> read_picker_mode(const nlohmann::json& value) {
  return ipc::read_unit_variant<PickerMode>(value, kPickerModes);
}

support::Result<FileAccessMode> read_file_access_mode(const nlohmann::json& value) {
  return ipc::read_unit_variant<FileAccessMode>(value, kFileAccessModes);
}

bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload means a missing or unreadable path counts as no folder instead of
  // throwing.
  return std::filesystem::is_directory(path, error);
}

// Page path text as a folder this system can open a dialog in.
std::optional<std::filesystem::path> local_folder(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto native = platform::native_path_from_page(text);
  // A relative path, or one the platform cannot map to a native path, gives no folder, so the
  // dialog opens where the platform chooses.
  if (!native || !native->is_absolute()) return std::nullopt;
  return std::move(native).value();
}

// Save counts as a file mode, so a save gets file types and its target is admitted as a file.
bool is_file_mode(platform::PickMode mode) {
  return mode == platform::PickMode::file || mode == platform::PickMode::files ||
         mode == platform::PickMode::save;
}

bool is_multiple(platform::PickMode mode) {
  return mode == platform::PickMode::files || mode == platform::PickMode::folders;
}

void apply_default_path(platform::FileRequest& request,
                        const std::optional<std::string>& default_path) {
  // Without "defaultPath" the request keeps no starting folder and no proposed name.
  if (!default_path) return;
  StartingPlace place = starting_place(*default_path);
  request.folder = std::move(place.folder);
  request.file_name = std::move(place.file_name);
}

}  // namespace

support::Result<FileFilter> FileFilter::from_argument(const nlohmann::json& value) {
  ipc::RecordReader reader(value, "FileFilter");
  std::optional<std::string> name;
  std::optional<std::vector<std::string>> extensions;
  reader.require("name", name);
  reader.require("extensions", extensions);
  if (!reader.ok()) return reader.error();
  // reader.ok() means both required fields were set, so both optionals hold values here.
  return FileFilter{.name = std::move(*name), .extensions = std::move(*extensions)};
}

// The flags and "filters" have defaults, but null stands for none of them: it is a value of the
// wrong type.
support::Result<OpenOptions> OpenOptions::from_argument(const nlohmann::json& value) {
  ipc::RecordReader reader(value, "OpenOptions");
  OpenOptions options;
  reader.read("title", options.title);
  reader.read_present("filters", options.filters);
  reader.read_present("multiple", options.multiple);
  reader.read_present("directory", options.directory);
  reader.read("defaultPath", options.default_path, &path_string);
  reader.read_present("recursive", options.recursive);
  reader.read("canCreateDirectories", options.can_create_directories);
  reader.read("pickerMode", options.picker_mode, &read_picker_mode);
  reader.read("fileAccessMode", options.file_access_mode, &read_file_access_mode);
  return reader.finish(std::move(options));
}

support::Result<SaveOptions> SaveOptions::from_argument(const nlohmann::json& value) {
  ipc::RecordReader reader(value, "SaveOptions");
  SaveOptions options;
  reader.read("title", options.title);
  reader.read_present("filters", options.filters);
  reader.read("defaultPath", options.default_path, &path_string);
  reader.read("canCreateDirectories", options.can_create_directories);
  return reader.finish(std::move(options));
}

StartingPlace starting_place(std::string_view default_path) {
  // Rebuilt from its parts: either separator, runs of them and inner "." all read alike.
  const winpath::Components parts = winpath::split(default_path);
  // A rooted path without prefix starts with a single backslash, and names are joined with
  // backslashes, so "/tmp//docs/a.txt" is rebuilt as "\tmp\docs\a.txt" before local_folder maps
  // it.
  std::string head = parts.prefix ? parts.prefix->text : "";
  if (parts.has_root) head += '\\';
  // joined(n) is the head plus the first n names; joined(size - 1) is the parent of the last name.
  const auto joined = [&](std::size_t count) {
    std::string text = head;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += '\\';
      text += parts.names[i].text;
    }
    return text;
  };
  const std::string whole = joined(parts.names.size());

  // An existing folder wins even when its last name could also be a file name, and no name is
  // proposed.
  if (const auto folder = local_folder(whole); folder && is_folder(*folder)) {
    return {.folder = folder, .file_name = std::nullopt};
  }
  // A file, or nothing yet: its folder and its name, when the path has both.
  if (!parts.names.empty() && parts.names.back().kind == winpath::NameKind::kNormal) {
    return {.folder = local_folder(joined(parts.names.size() - 1)),
            .file_name = parts.names.back().text};
  }
  // This folder may not exist; the header leaves the dialog to skip it.
  return {.folder = local_folder(whole), .file_name = std::nullopt};
}

std::vector<platform::FileType> file_types(std::span<const FileFilter> filters) {
  // With no filters, a single catch-all type is offered instead of an empty list.
  if (filters.empty()) return {{.name = "All Files", .patterns = {"*.*"}}};
  std::vector<platform::FileType> types;
  for (const FileFilter& filter : filters) {
    platform::FileType type{.name = filter.name};
    for (const std::string& extension : filter.extensions)
      type.patterns.push_back("*." + extension);
    types.push_back(std::move(type));
  }
  return types;
}

platform::PickMode pick_mode(bool directory, bool multiple) {
  // "directory" chooses folder modes whatever the file flags; "multiple" only picks between the
  // single and plural form.
  if (directory) return multiple ? platform::PickMode::folders : platform::PickMode::folder;
  return multiple ? platform::PickMode::files : platform::PickMode::file;
}

platform::FileRequest open_request(const OpenOptions& options) {
  platform::FileRequest request{.mode = pick_mode(options.directory, options.multiple),
                                .title = options.title,
                                .create_folders = options.can_create_directories};
  apply_default_path(request, options.default_path);
  // Folder modes get no file types.
  if (is_file_mode(request.mode)) request.types = file_types(options.filters);
  return request;
}

platform::FileRequest save_request(const SaveOptions& options) {
  platform::FileRequest request{.mode = platform::PickMode::save,
                                .title = options.title,
                                .types = file_types(options.filters),
                                .create_folders = options.can_create_directories};
  apply_default_path(request, options.default_path);
  return request;
}

ipc::CommandAnswer finish_pick(platform::PickMode mode, bool recursive,
                               std::span<const std::filesystem::path> picked, fs::FsScope* scope) {
  // An empty pick, such as a cancelled dialog, answers null and admits nothing.
  if (picked.empty()) return ipc::answer_json(nullptr);
  // In the single modes and save, only the first pick is kept, even if the platform returned more.
  if (!is_multiple(mode)) picked = picked.first(1);

  nlohmann::json paths = nlohmann::json::array();
  // Every pick is converted before any admission, so a pick that cannot become page text fails the
  // call with nothing admitted.
  for (const auto& path : picked) paths.push_back(ipc::value_or_fail(path::page_text_of(path)));
  if (scope) {
    // Folder modes admit folders, with `recursive` choosing depth; file modes and save admit
    // exactly the file.
    const bool folders = !is_file_mode(mode);
    for (const auto& path : picked) {
      ipc::value_or_fail(folders ? scope->admit_folder(path, recursive) : scope->admit_file(path));
    }
  }
  // The multiple modes answer the whole array; the others answer its only element.
  return ipc::answer_json(is_multiple(mode) ? paths : paths.front());
}

}  // namespace orvel::sets::dialog
