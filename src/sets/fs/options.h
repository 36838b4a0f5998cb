#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/os_file.h"
#include "sets/path/base_directory.h"
#include "support/result.h"

// The option records of the fs commands, read from JSON objects as the JSON reader reads them:
// keys a record does not have are ignored, a missing key or null keeps the default, a value of
// another type fails with the reader's message ("invalid type: string \"x\", expected a
// boolean"). "mode" and "customFlags" are read and checked but have no effect.
namespace orvel::sets::fs {

// exists, read_dir, read_file, read_text_file.
struct BaseOptions {
  std::optional<path::BaseDirectory> base_dir;

  static support::Result<BaseOptions> from_argument(const nlohmann::json& value);
};

// mkdir.
struct DirectoryOptions {
  std::optional<std::uint32_t> mode;
  bool recursive = false;
  std::optional<path::BaseDirectory> base_dir;

  static support::Result<DirectoryOptions> from_argument(const nlohmann::json& value);
};

// open. "read" is true unless the record says otherwise.
struct FileOpenOptions {
  bool read = true;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;
  std::optional<std::uint32_t> mode;
  std::optional<std::int32_t> custom_flags;
  std::optional<path::BaseDirectory> base_dir;

  [[nodiscard]] platform::OpenMode open_mode() const;
  static support::Result<FileOpenOptions> from_argument(const nlohmann::json& value);
};

// read_text_file_lines.
struct LineOptions {
  std::optional<std::string> encoding;
  std::optional<path::BaseDirectory> base_dir;

  static support::Result<LineOptions> from_argument(const nlohmann::json& value);
};

// write_file and write_text_file, from the "options" header. "create" is true unless the record
// says otherwise.
struct WriteOptions {
  bool append = false;
  bool create = true;
  bool create_new = false;
  std::optional<std::uint32_t> mode;
  std::optional<path::BaseDirectory> base_dir;

  // Write access, truncating exactly when not appending.
  [[nodiscard]] platform::OpenMode open_mode() const;
  static support::Result<WriteOptions> from_argument(const nlohmann::json& value);
};

// The "options" header of write_file. Absent, the defaults apply; so they do for the text
// "undefined", which is what a page sends when it turns a missing options value into a header.
// Any other value must be visible ASCII (tabs allowed) holding JSON that reads as write options:
// a header that says something we cannot read fails the call rather than being taken for
// "create and truncate".
[[nodiscard]] support::Result<WriteOptions> write_options_from_header(const std::string* header);

}  // namespace orvel::sets::fs
