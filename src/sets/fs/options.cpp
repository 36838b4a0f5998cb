/*
 * Reads each fs option record from JSON through a RecordReader named after the record, filling a
 * default-built record and reporting through finish. The open_mode methods turn the flags into the
 * platform's open request. write_options_from_header puts the header checks in front of reading
 * WriteOptions.
 */
#include "sets/fs/options.h"

#include <limits>

#include "ipc/arguments.h"
#include "ipc/record_reader.h"
#include "support/ascii.h"
#include "support/strict_json.h"

namespace orvel::sets::fs {
namespace {

using ipc::RecordReader;

}  // namespace

support::Result<BaseOptions> BaseOptions::from_argument(const nlohmann::json& value) {
  RecordReader reader(value, "BaseOptions");
  BaseOptions out;
  reader.read("baseDir", out.base_dir);
  return reader.finish(out);
}

support::Result<DirectoryOptions> DirectoryOptions::from_argument(const nlohmann::json& value) {
  RecordReader reader(value, "DirectoryOptions");
  DirectoryOptions out;
  reader.read("mode", out.mode);
  reader.read("recursive", out.recursive);
  reader.read("baseDir", out.base_dir);
  return reader.finish(out);
}

platform::OpenMode FileOpenOptions::open_mode() const {
  // read keeps its default of true and the other flags default to false, so the options {} open a
  // file for reading only.
  return {.read = read,
          .write = write,
          .append = append,
          .truncate = truncate,
          .create = create,
          .create_new = create_new};
}

support::Result<FileOpenOptions> FileOpenOptions::from_argument(const nlohmann::json& value) {
  RecordReader reader(value, "OpenOptions");
  FileOpenOptions out;
  reader.read("read", out.read);
  reader.read("write", out.write);
  reader.read("append", out.append);
  reader.read("truncate", out.truncate);
  reader.read("create", out.create);
  reader.read("createNew", out.create_new);
  reader.read("mode", out.mode);
  reader.read("customFlags", out.custom_flags);
  reader.read("baseDir", out.base_dir);
  return reader.finish(out);
}

support::Result<LineOptions> LineOptions::from_argument(const nlohmann::json& value) {
  RecordReader reader(value, "LineOptions");
  LineOptions out;
  reader.read("encoding", out.encoding);
  reader.read("baseDir", out.base_dir);
  return reader.finish(out);
}

platform::OpenMode WriteOptions::open_mode() const {
  // Worked example: {"append": true} gives write and append without truncate. The options {} give
  // write, truncate and create, since create defaults to true.
  return {.read = false,
          .write = true,
          .append = append,
          .truncate = !append,
          .create = create,
          .create_new = create_new};
}

support::Result<WriteOptions> WriteOptions::from_argument(const nlohmann::json& value) {
  RecordReader reader(value, "WriteFileOptions");
  WriteOptions out;
  reader.read("append", out.append);
  reader.read("create", out.create);
  reader.read("createNew", out.create_new);
  reader.read("mode", out.mode);
  reader.read("baseDir", out.base_dir);
  return reader.finish(out);
}

support::Result<WriteOptions> write_options_from_header(const std::string* header) {
  // This check comes first, so the text "undefined" never reaches the JSON parser.
  if (!header || *header == "undefined") return WriteOptions{};
  const auto invalid = [](std::string_view why) {
    return support::make_error("invalid options header: " + std::string(why));
  };
  // Control characters and non-ASCII bytes fail here, before any parsing.
  if (!support::is_visible_ascii(*header)) return invalid("not visible ASCII text");
  auto json = support::parse_json(*header);
  if (!json) return invalid(json.error().message);
  // JSON null counts like a missing header.
  if (json->is_null()) return WriteOptions{};
  auto options = WriteOptions::from_argument(json.value());
  // Record failures get the same prefix, as in "invalid options header: invalid type: ...".
  if (!options) return invalid(options.error().message);
  return options;
}

}  // namespace orvel::sets::fs
