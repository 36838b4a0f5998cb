#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/os_file.h"
#include "support/result.h"

namespace orvel::sets::fs {

// The byte sequences that end a line: exactly "utf-16le" gives 0A 00 and 0D 00, exactly
// "utf-16be" 00 0A and 00 0D, anything else (letter case counts) or nothing 0A and 0D.
struct LineEndings {
  std::vector<std::uint8_t> line_feed;
  std::vector<std::uint8_t> carriage_return;

  [[nodiscard]] static LineEndings for_encoding(std::optional<std::string_view> encoding);
};

// Reads a file line by line through an 8,192-byte buffer, never decoding it. A line ends after
// the line-feed sequence; in two-byte encodings the sequence counts only where a character starts
// (an even count of bytes into the line), so a character whose bytes happen to hold 0A 00 is
// data. Not locked: its owner takes turns.
class LineReader {
 public:
  LineReader(platform::OsFile file, LineEndings endings)
      : file_(std::move(file)), endings_(std::move(endings)) {}

  // The next line without its line-feed sequence and the carriage-return sequence right before
  // it; a last line without an ending as it stands. Nothing at the end of the file, where the
  // file is closed. A failed read is a failure; the bytes read before it are kept for the next
  // call.
  [[nodiscard]] support::Result<std::optional<std::vector<std::uint8_t>>> next();

  static constexpr std::size_t kBufferSize = 8192;

 private:
  [[nodiscard]] bool line_complete() const;

  platform::OsFile file_;
  LineEndings endings_;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t begin_ = 0;  // unread bytes of the buffer: [begin_, end_)
  std::size_t end_ = 0;
  std::vector<std::uint8_t> line_;  // the line read so far
};

}  // namespace orvel::sets::fs
