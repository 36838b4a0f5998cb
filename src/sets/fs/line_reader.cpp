/*
 * Splits a file into lines by scanning a fixed buffer for the last byte of the line-feed sequence,
 * then checking that the gathered line ends with the whole sequence at a character boundary. next
 * keeps the leftover buffer bytes and a partial line between calls, so each call continues where
 * the previous one stopped.
 */
#include "sets/fs/line_reader.h"

#include <algorithm>
#include <cstring>

namespace orvel::sets::fs {
namespace {

bool ends_with(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& tail) {
  return bytes.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), bytes.rbegin());
}

}  // namespace

LineEndings LineEndings::for_encoding(std::optional<std::string_view> encoding) {
  // An absent encoding compares unequal to both literals and gets the single-byte endings.
  if (encoding == "utf-16le") return {{0x0A, 0x00}, {0x0D, 0x00}};
  if (encoding == "utf-16be") return {{0x00, 0x0A}, {0x00, 0x0D}};
  return {{0x0A}, {0x0D}};
}

bool LineReader::line_complete() const {
  const std::size_t width = endings_.line_feed.size();
  // Worked example, utf-16le: 41 00 0A 00 has the even length 4 and ends in 0A 00, so it is
  // complete. In 41 0A 00 the sequence sits at the odd length 3, so scanning goes on.
  return line_.size() % width == 0 && ends_with(line_, endings_.line_feed);
}

support::Result<std::optional<std::vector<std::uint8_t>>> LineReader::next() {
  const std::uint8_t last = endings_.line_feed.back();
  bool complete = false;
  while (!complete) {
    if (begin_ == end_) {
      // The file is closed only after the end was answered, so later calls answer the end again
      // without reading.
      if (!file_.is_open()) break;
      auto count = file_.read_some(buffer_);
      if (!count) return std::move(count).error();
      if (count.value() == 0) break;
      begin_ = 0;
      end_ = count.value();
    }
    const std::uint8_t* start = buffer_.data() + begin_;
    const auto* hit = static_cast<const std::uint8_t*>(std::memchr(start, last, end_ - begin_));
    // Takes bytes up to and including the hit, or the rest of the buffer when there is no hit.
    const std::size_t taken = hit ? static_cast<std::size_t>(hit - start) + 1 : end_ - begin_;
    line_.insert(line_.end(), start, start + taken);
    begin_ += taken;
    complete = hit && line_complete();
  }
  // A last line without an ending is returned first, and the end comes on the following call.
  if (!complete && line_.empty()) {
    file_.close();
    return std::optional<std::vector<std::uint8_t>>();
  }
  std::vector<std::uint8_t> line = std::move(line_);
  line_.clear();
  if (complete) {
    // Worked example: single-byte 61 62 0D 0A becomes 61 62 0D, then 61 62.
    line.resize(line.size() - endings_.line_feed.size());
    // The line still has whole characters, so a carriage return found at its end is one.
    if (ends_with(line, endings_.carriage_return)) {
      line.resize(line.size() - endings_.carriage_return.size());
    }
  }
  return std::optional(std::move(line));
}

}  // namespace orvel::sets::fs
