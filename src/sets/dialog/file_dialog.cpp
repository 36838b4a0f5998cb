#include "sets/dialog/file_dialog.h"

#include <array>
#include <system_error>
#include <utility>

#include "ipc/arguments.h"
#include "platform/file_paths.h"
#include "sets/dialog/json_shapes.h"
#include "sets/path/page_text.h"
#include "support/windows_path.h"

namespace orvel::sets::dialog {
namespace {

namespace winpath = support::winpath;

constexpr std::array<std::string_view, 4> kPickerModes = {"document", "media", "image", "video"};
constexpr std::array<std::string_view, 2> kFileAccessModes = {"copy", "scoped"};
static_assert(static_cast<std::size_t>(PickerMode::video) + 1 == kPickerModes.size());
static_assert(static_cast<std::size_t>(FileAccessMode::scoped) + 1 == kFileAccessModes.size());

// The first failing field ends the reading of a record; it never leaves this file.
struct FieldFailure {
  support::Error error;
};

template <class T>
T take(support::Result<T> result) {
  if (!result) throw FieldFailure{std::move(result).error()};
  return std::move(result).value();
}

// Absent or null: none.
std::optional<std::string> optional_string(const Record& record, std::string_view key,
                                           std::string_view expected = "a string") {
  const nlohmann::json* value = record.field(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string())
    throw FieldFailure{support::make_error(ipc::invalid_type(*value, expected))};
  return value->get<std::string>();
}

// Absent: false; null is no boolean.
bool flag(const Record& record, std::string_view key) {
  const nlohmann::json* value = record.field(key);
  return value ? take(ipc::ArgumentType<bool>::convert(*value)) : false;
}

std::optional<bool> optional_flag(const Record& record, std::string_view key) {
  const nlohmann::json* value = record.field(key);
  if (!value || value->is_null()) return std::nullopt;
  return take(ipc::ArgumentType<bool>::convert(*value));
}

// Absent: none; null is no list.
std::vector<FileFilter> filters_of(const Record& record) {
  const nlohmann::json* value = record.field("filters");
  if (!value) return {};
  return take(ipc::ArgumentType<std::vector<FileFilter>>::convert(*value));
}

template <class Mode, std::size_t N>
std::optional<Mode> optional_mode(const Record& record, std::string_view key,
                                  const std::array<std::string_view, N>& names) {
  const nlohmann::json* value = record.field(key);
  if (!value || value->is_null()) return std::nullopt;
  const Variant variant = take(read_variant(*value, names));
  take(expect_no_content(variant));
  return static_cast<Mode>(variant.index);
}

bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Page path text as a folder this system can open a dialog in.
std::optional<std::filesystem::path> local_folder(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto native = platform::native_path_from_page(text);
  if (!native || !native->is_absolute()) return std::nullopt;
  return std::move(native).value();
}

bool is_file_mode(platform::PickMode mode) {
  return mode == platform::PickMode::file || mode == platform::PickMode::files ||
         mode == platform::PickMode::save;
}

bool is_multiple(platform::PickMode mode) {
  return mode == platform::PickMode::files || mode == platform::PickMode::folders;
}

void apply_default_path(platform::FileRequest& request,
                        const std::optional<std::string>& default_path) {
  if (!default_path) return;
  StartingPlace place = starting_place(*default_path);
  request.folder = std::move(place.folder);
  request.file_name = std::move(place.file_name);
}

}  // namespace

support::Result<FileFilter> FileFilter::from_argument(const nlohmann::json& value) {
  try {
    const Record record = take(Record::of(value, "FileFilter"));
    FileFilter filter;
    filter.name = take(ipc::ArgumentType<std::string>::convert(*take(record.required("name"))));
    filter.extensions = take(
        ipc::ArgumentType<std::vector<std::string>>::convert(*take(record.required("extensions"))));
    return filter;
  } catch (FieldFailure& failure) {
    return std::move(failure.error);
  }
}

support::Result<OpenOptions> OpenOptions::from_argument(const nlohmann::json& value) {
  try {
    const Record record = take(Record::of(value, "OpenOptions"));
    OpenOptions options;
    options.title = optional_string(record, "title");
    options.filters = filters_of(record);
    options.multiple = flag(record, "multiple");
    options.directory = flag(record, "directory");
    options.default_path = optional_string(record, "defaultPath", "path string");
    options.recursive = flag(record, "recursive");
    options.can_create_directories = optional_flag(record, "canCreateDirectories");
    options.picker_mode = optional_mode<PickerMode>(record, "pickerMode", kPickerModes);
    options.file_access_mode =
        optional_mode<FileAccessMode>(record, "fileAccessMode", kFileAccessModes);
    return options;
  } catch (FieldFailure& failure) {
    return std::move(failure.error);
  }
}

support::Result<SaveOptions> SaveOptions::from_argument(const nlohmann::json& value) {
  try {
    const Record record = take(Record::of(value, "SaveOptions"));
    SaveOptions options;
    options.title = optional_string(record, "title");
    options.filters = filters_of(record);
    options.default_path = optional_string(record, "defaultPath", "path string");
    options.can_create_directories = optional_flag(record, "canCreateDirectories");
    return options;
  } catch (FieldFailure& failure) {
    return std::move(failure.error);
  }
}

StartingPlace starting_place(std::string_view default_path) {
  // Rebuilt from its parts: either separator, runs of them and inner "." all read alike.
  const winpath::Components parts = winpath::split(default_path);
  std::string head = parts.prefix ? parts.prefix->text : "";
  if (parts.has_root) head += '\\';
  const auto joined = [&](std::size_t count) {
    std::string text = head;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += '\\';
      text += parts.names[i].text;
    }
    return text;
  };
  const std::string whole = joined(parts.names.size());

  if (const auto folder = local_folder(whole); folder && is_folder(*folder)) {
    return {.folder = folder, .file_name = std::nullopt};
  }
  // A file, or nothing yet: its folder and its name, when the path has both.
  if (!parts.names.empty() && parts.names.back().kind == winpath::NameKind::kNormal) {
    return {.folder = local_folder(joined(parts.names.size() - 1)),
            .file_name = parts.names.back().text};
  }
  return {.folder = local_folder(whole), .file_name = std::nullopt};
}

std::vector<platform::FileType> file_types(std::span<const FileFilter> filters) {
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
  if (directory) return multiple ? platform::PickMode::folders : platform::PickMode::folder;
  return multiple ? platform::PickMode::files : platform::PickMode::file;
}

platform::FileRequest open_request(const OpenOptions& options) {
  platform::FileRequest request{.mode = pick_mode(options.directory, options.multiple),
                                .title = options.title,
                                .create_folders = options.can_create_directories};
  apply_default_path(request, options.default_path);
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
  if (picked.empty()) return ipc::answer_json(nullptr);
  if (!is_multiple(mode)) picked = picked.first(1);

  nlohmann::json paths = nlohmann::json::array();
  for (const auto& path : picked) paths.push_back(ipc::value_or_fail(path::page_text_of(path)));
  if (scope) {
    const bool folders = !is_file_mode(mode);
    for (const auto& path : picked) {
      ipc::value_or_fail(folders ? scope->admit_folder(path, recursive) : scope->admit_file(path));
    }
  }
  return ipc::answer_json(is_multiple(mode) ? paths : paths.front());
}

}  // namespace orvel::sets::dialog
