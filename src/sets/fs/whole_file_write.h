#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/os_file.h"
#include "sets/fs/options.h"
#include "support/result.h"

// write_file and write_text_file: the body as the whole content of a file.
namespace orvel::sets::fs {

// Which of the command's failure texts a failure takes: "failed to open file" (the file cannot be
// opened, made or found as the options ask) or "failed to write bytes to file".
enum class WriteStep { open, write };

struct WriteFailure {
  WriteStep step = WriteStep::open;
  support::Error error;
};

// Appending writes the file in place, as it always did. Otherwise the file is replaced only by its
// complete new content: written beside it, flushed, then put in its place (`files`), so that a
// failure at any step, a full disk or the process ending leaves it as it was and leaves no new
// file behind. Where the new file cannot be made the same as the old (its names, owner, ACL,
// attributes) or the system refuses it the file's place, the complete new content, once written
// and flushed beside it, goes into the file itself, which keeps all of that; the new file goes
// first.
[[nodiscard]] std::optional<WriteFailure> write_whole_file(platform::FileReplacer& files,
                                                           const std::filesystem::path& path,
                                                           const WriteOptions& options,
                                                           std::span<const std::uint8_t> bytes);

}  // namespace orvel::sets::fs
