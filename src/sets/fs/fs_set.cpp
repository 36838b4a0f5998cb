/*
 * Builds the fs service set, in which each handler turns one call into a file-system action and an
 * answer, and any failure is thrown as a command failure carrying its message. The path-taking
 * handlers go through begin_path_call. It reads the injected scope, then the "path" and "options"
 * arguments, then resolves and tests the path, so a handler only works on the canonical real path.
 * open and read_text_file_lines put an object into the calling web view's resource table and
 * answer its id. write and read_text_file_lines_next look that id up again and lock the object for
 * one step. write_file takes its path and options from headers rather than arguments, and it
 * replaces the file through the FileReplacer given to fs_set.
 */
#include "sets/fs/fs_set.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/os_file.h"
#include "sets/fs/byte_values.h"
#include "sets/fs/call_path.h"
#include "sets/fs/options.h"
#include "sets/fs/resources.h"
#include "sets/fs/whole_file_write.h"
#include "support/url.h"
#include "support/utf8.h"

namespace orvel::sets::fs {
namespace {

using platform::DirectoryEntry;
using platform::OpenMode;
using platform::OsFile;
using Answer = std::optional<ipc::CommandAnswer>;

[[noreturn]] void fail(std::string message) {
  throw ipc::CommandFailure(std::move(message));
}

// Unwraps a result or throws its error message as the command failure, so each handler reads top
// to bottom without branching on every step.
template <class T>
T or_fail(support::Result<T> result) {
  if (!result) fail(std::move(result).error().message);
  return std::move(result).value();
}

// "{what} at path: {shown} with error: {system text}".
[[noreturn]] void fail_at(std::string_view what, const ScopedPath& path,
                          const support::Error& error) {
  fail(std::string(what) + " at path: " + path.shown + " with error: " + error.message);
}

// The table belongs to the caller, not to the set, so ids from one web view are looked up only in
// that view's table. A caller without a table fails the call instead of being dereferenced.
ipc::ResourceTable& resources_of(ipc::CommandContext& call) {
  const auto& table = call.caller().resources;
  if (!table) fail("the calling web view has no resource table");
  return *table;
}

ipc::CommandAnswer bytes_answer(std::vector<std::uint8_t> bytes) {
  return ipc::BytesAnswer{std::move(bytes)};
}

// A path-taking call after its first steps: the scope (injected, so read first), "path",
// "options", and the path resolved and tested.
template <class Options>
struct PathCall {
  ScopedPath path;
  Options options;
};

template <class Options>
PathCall<Options> begin_path_call(ipc::CommandContext& call) {
  const CallScope scope = or_fail(call_scope_of(call));
  const auto path = call.args().required<PathArgument>("path");
  // A missing "options" key gives the record's defaults. For FileOpenOptions, read is true and
  // every other flag is false, so open with only a path opens for reading.
  auto options = call.args().optional<Options>("options").value_or(Options{});
  // base_dir is known only once the options are read, which is why resolving comes last. The
  // result carries both the shown text for messages and the canonical path the handler uses.
  auto resolved = or_fail(resolve_path(call, scope, path, options.base_dir));
  return {std::move(resolved), std::move(options)};
}

OsFile open_or_fail(const ScopedPath& path, const OpenMode& mode) {
  auto file = OsFile::open(path.real, mode);
  if (!file) fail_at("failed to open file", path, file.error());
  return std::move(file).value();
}

Answer exists(ipc::CommandContext& call) {
  const auto request = begin_path_call<BaseOptions>(call);
  // Answers a JSON boolean, so an unreadable file answers false. A path outside the scope still
  // fails earlier with "forbidden path".
  return ipc::answer_json(platform::metadata_readable(request.path.real));
}

Answer mkdir(ipc::CommandContext& call) {
  const auto request = begin_path_call<DirectoryOptions>(call);
  // recursive comes from the options and is false when they are absent.
  if (auto made = platform::make_directory(request.path.real, request.options.recursive); !made) {
    fail_at("failed to create directory", request.path, made.error());
  }
  return ipc::answer_json(nullptr);
}

Answer open(ipc::CommandContext& call) {
  const auto request = begin_path_call<FileOpenOptions>(call);
  auto file = open_or_fail(request.path, request.options.open_mode());
  // The open file is moved into a shared resource, so the table keeps it open after this handler
  // returns. The answered id is what write and the resources set's close take.
  const std::uint32_t id = resources_of(call).add(
      std::make_shared<OpenFileResource>(std::move(file)), ipc::ResourceKind::open_file);
  return ipc::answer_json(id);
}

Answer read_dir(ipc::CommandContext& call) {
  const auto request = begin_path_call<BaseOptions>(call);
  auto entries = platform::list_directory(request.path.real);
  if (!entries) fail_at("failed to read directory", request.path, entries.error());
  // The keys in the order the page expects them.
  nlohmann::ordered_json listing = nlohmann::ordered_json::array();
  for (const DirectoryEntry& entry : entries.value()) {
    listing.push_back({{"name", entry.name},
                       {"isDirectory", entry.is_directory},
                       {"isFile", entry.is_file},
                       {"isSymlink", entry.is_symlink}});
  }
  // The answer carries the already dumped text, so the key order built above reaches the page
  // unchanged.
  return ipc::CommandAnswer{ipc::JsonAnswer{listing.dump()}};
}

// read_file and read_text_file: the bytes, never decoded.
Answer read_file(ipc::CommandContext& call) {
  const auto request = begin_path_call<BaseOptions>(call);
  auto file = open_or_fail(request.path, OpenMode{.read = true});
  // The whole file is held in memory before the answer is built.
  auto bytes = file.read_to_end();
  if (!bytes) fail_at("failed to read file as text", request.path, bytes.error());
  return bytes_answer(std::move(bytes).value());
}

Answer read_text_file_lines(ipc::CommandContext& call) {
  const auto request = begin_path_call<LineOptions>(call);
  auto file = open_or_fail(request.path, OpenMode{.read = true});
  // The reader keeps the shown path because later next calls name their failures by it and no
  // longer have the path argument.
  auto reader = std::make_shared<LineReaderResource>(
      LineReader(std::move(file), LineEndings::for_encoding(request.options.encoding)),
      request.path.shown);
  const std::uint32_t id =
      resources_of(call).add(std::move(reader), ipc::ResourceKind::line_reader);
  return ipc::answer_json(id);
}

// A line answers its bytes and 0; the end answers 1 alone and takes the reader out of the table.
Answer read_text_file_lines_next(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  auto& table = resources_of(call);
  // The kind is passed along with the id, so the lookup asks for a line reader specifically.
  const auto resource = or_fail(table.get<LineReaderResource>(rid, ipc::ResourceKind::line_reader));
  std::optional<std::vector<std::uint8_t>> line;
  {
    // Only the read of one line happens under the lock. The lock is released before the entry is
    // removed and the answer built.
    const support::MutexLock lock(resource->mutex);
    auto next = resource->reader.next();
    if (!next) {
      fail("failed to read file as text at path: " + resource->shown +
           " with error: " + next.error().message);
    }
    line = std::move(next).value();
  }
  if (!line) {
    (void)table.remove(rid, ipc::ResourceKind::line_reader);
    return bytes_answer({1});
  }
  std::vector<std::uint8_t> bytes = std::move(*line);
  // Worked example: the line "ab" answers 61 62 00, an empty line answers 00, and the end answers
  // 01 alone. A line's answer always has at least two bytes or ends in 0, so the single byte 1 can
  // only mean the end.
  bytes.push_back(0);
  return bytes_answer(std::move(bytes));
}

Answer write(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto data = call.args().required<ByteArray>("data");
  const auto resource =
      or_fail(resources_of(call).get<OpenFileResource>(rid, ipc::ResourceKind::open_file));
  // Holding the lock across the write makes writes on one file take turns.
  const support::MutexLock lock(resource->mutex);
  // Answers the count write_some returns. Nothing here retries any bytes of data beyond that
  // count.
  auto count = resource->file.write_some(data.bytes);
  if (!count) fail("failed to write bytes to file with error: " + count.error().message);
  return ipc::answer_json(count.value());
}

// write_file and write_text_file. Everything the call brings is checked before the file is
// touched, and the file is replaced only by its complete new content (write_whole_file), so no
// failure leaves it created, emptied or half written.
Answer write_file(platform::FileReplacer& files, ipc::CommandContext& call) {
  const CallScope scope = or_fail(call_scope_of(call));
  // The path comes from a header because the body is the file's raw content. Only the first "path"
  // header is read.
  const std::string* path_header = call.headers().first("path");
  if (!path_header) fail("missing file path");
  const std::string decoded = support::percent_decode(*path_header);
  // If to_valid_utf8 changes the decoded text, the text held bytes that are not UTF-8. For
  // example, "%FF" decodes to the lone byte FF, and the call fails here.
  if (support::to_valid_utf8(decoded) != decoded) fail("path is not a valid UTF-8");
  // Parsed by the same rules as the "path" argument, so the ".." refusal, the URL detection and
  // their messages are shared.
  const PathArgument path = or_fail(PathArgument::parse(decoded));
  const WriteOptions options = or_fail(write_options_from_header(call.headers().first("options")));
  const ScopedPath target = or_fail(resolve_path(call, scope, path, options.base_dir));
  std::vector<std::uint8_t> storage;
  // storage is handed to write_file_body and stays alive through the write below.
  const auto bytes = or_fail(write_file_body(call.payload(), storage));
  if (auto failed = write_whole_file(files, target.real, options, bytes)) {
    fail_at(
        failed->step == WriteStep::open ? "failed to open file" : "failed to write bytes to file",
        target, failed->error);
  }
  return ipc::answer_json(nullptr);
}

// The two helpers differ only in the execution kind they attach.
ipc::Command sync(ipc::CommandHandler handler) {
  return {ipc::Execution::sync, std::move(handler)};
}
ipc::Command async(ipc::CommandHandler handler) {
  return {ipc::Execution::async, std::move(handler)};
}

}  // namespace

// Each call builds a new set. read_text_file and write_text_file are bound to the same handlers as
// read_file and write_file.
ipc::ServiceSet fs_set(platform::FileReplacer& files) {
  ipc::ServiceSet set{.name = "fs"};
  auto& commands = set.commands;
  commands["exists"] = sync(exists);
  commands["mkdir"] = sync(mkdir);
  commands["open"] = sync(open);
  commands["read_dir"] = async(read_dir);
  commands["read_file"] = async(read_file);
  commands["read_text_file"] = async(read_file);
  commands["read_text_file_lines"] = sync(read_text_file_lines);
  commands["read_text_file_lines_next"] = async(read_text_file_lines_next);
  commands["write"] = async(write);
  // files is captured by reference, so the replacer must outlive every command of the set.
  const auto write_whole = [&files](ipc::CommandContext& call) { return write_file(files, call); };
  commands["write_file"] = async(write_whole);
  commands["write_text_file"] = async(write_whole);
  return set;
}

}  // namespace orvel::sets::fs
