#include "sets/fs/options.h"

#include <limits>

#include "ipc/arguments.h"
#include "support/ascii.h"
#include "support/strict_json.h"

namespace orvel::sets::fs {
namespace {

// A signed 32-bit value, as "customFlags" holds one.
struct Int32 {
  std::int32_t value = 0;

  static support::Result<Int32> from_argument(const nlohmann::json& json) {
    auto wide = ipc::ArgumentType<std::int64_t>::convert(json);
    if (!wide) return support::make_error(ipc::invalid_type(json, "i32"));
    if (wide.value() < std::numeric_limits<std::int32_t>::min() ||
        wide.value() > std::numeric_limits<std::int32_t>::max()) {
      return support::make_error("invalid value: integer `" + std::to_string(wide.value()) +
                                 "`, expected i32");
    }
    return Int32{static_cast<std::int32_t>(wide.value())};
  }
};

// Reads the members of one record; the first failure is kept and every later read is skipped.
class RecordReader {
 public:
  RecordReader(const nlohmann::json& record, std::string_view name) : record_(record) {
    if (!record.is_object()) {
      error_ = ipc::invalid_type(record, "struct " + std::string(name));
    }
  }

  template <class T>
  void read(std::string_view key, std::optional<T>& out) {
    if (error_) return;
    const auto member = record_.find(key);
    if (member == record_.end() || member->is_null()) return;
    auto converted = ipc::ArgumentType<T>::convert(*member);
    if (!converted) {
      error_ = std::move(converted).error().message;
      return;
    }
    out = std::move(converted).value();
  }

  template <class T>
  void read(std::string_view key, T& out) {
    std::optional<T> value;
    read(key, value);
    if (value) out = std::move(*value);
  }

  template <class Record>
  support::Result<Record> finish(Record record) {
    if (error_) return support::make_error(*error_);
    return record;
  }

 private:
  const nlohmann::json& record_;
  std::optional<std::string> error_;
};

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

OpenMode FileOpenOptions::open_mode() const {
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
  std::optional<Int32> flags;
  reader.read("customFlags", flags);
  if (flags) out.custom_flags = flags->value;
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

OpenMode WriteOptions::open_mode() const {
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
  if (!header || *header == "undefined") return WriteOptions{};
  const auto invalid = [](std::string_view why) {
    return support::make_error("invalid options header: " + std::string(why));
  };
  if (!support::is_visible_ascii(*header)) return invalid("not visible ASCII text");
  auto json = support::parse_json(*header);
  if (!json) return invalid(json.error().message);
  if (json->is_null()) return WriteOptions{};
  auto options = WriteOptions::from_argument(json.value());
  if (!options) return invalid(options.error().message);
  return options;
}

}  // namespace orvel::sets::fs
