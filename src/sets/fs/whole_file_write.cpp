#include "sets/fs/whole_file_write.h"

#include <memory>
#include <utility>

namespace orvel::sets::fs {

std::optional<WriteFailure> write_whole_file(platform::FileReplacer& files,
                                             const std::filesystem::path& path,
                                             const WriteOptions& options,
                                             std::span<const std::uint8_t> bytes) {
  if (options.append) {
    auto file = platform::OsFile::open(path, options.open_mode());
    if (!file) return WriteFailure{WriteStep::open, std::move(file).error()};
    if (auto written = file->write_all(bytes); !written) {
      return WriteFailure{WriteStep::write, std::move(written).error()};
    }
    return std::nullopt;
  }
  auto begun = files.begin(path, {.create = options.create, .create_new = options.create_new});
  if (!begun) return WriteFailure{WriteStep::open, std::move(begun).error()};
  // A step that fails drops the write before its commit, which takes its new file away.
  const std::unique_ptr<platform::ReplacingWrite> write = std::move(begun).value();
  if (auto written = write->write_all(bytes); !written) {
    return WriteFailure{WriteStep::write, std::move(written).error()};
  }
  if (auto flushed = write->flush(); !flushed) {
    return WriteFailure{WriteStep::write, std::move(flushed).error()};
  }
  auto committed = write->commit();
  if (!committed) return WriteFailure{WriteStep::write, std::move(committed).error()};
  // The new file cannot take the file's place (a file of two names, another user's file, an ACL
  // or attribute it cannot take, a file mounted over): the file itself takes the content, now that
  // the room it needs and the device have taken all of it once.
  if (committed.value() == platform::Commit::write_in_place) {
    if (auto written = write->write_in_place(bytes); !written) {
      return WriteFailure{WriteStep::write, std::move(written).error()};
    }
  }
  return std::nullopt;
}

}  // namespace orvel::sets::fs
