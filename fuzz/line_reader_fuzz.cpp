// The line reader against a reference reading of its rule. The first byte chooses the encoding
// (low two bits) and whether the rest is repeated into a file longer than two of the reader's
// 8,192-byte buffers, so that lines cross them. A line ends after the line-feed sequence where a
// character starts; a carriage-return sequence right before it goes too; a last line without an
// ending stands as it is.

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sets/fs/line_reader.h"

namespace {

using orvel::fuzz::check;
using orvel::sets::fs::LineEndings;
using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::optional<std::string_view>, 4> kEncodings = {std::nullopt, "utf-16le",
                                                                       "utf-16be", "UTF-16LE"};

bool ends_with(const Bytes& bytes, const Bytes& tail) {
  return bytes.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), bytes.rbegin());
}

std::vector<Bytes> reference_lines(const Bytes& file, const LineEndings& endings) {
  std::vector<Bytes> lines;
  Bytes line;
  for (const std::uint8_t byte : file) {
    line.push_back(byte);
    if (line.size() % endings.line_feed.size() != 0 || !ends_with(line, endings.line_feed)) {
      continue;
    }
    line.resize(line.size() - endings.line_feed.size());
    if (ends_with(line, endings.carriage_return)) {
      line.resize(line.size() - endings.carriage_return.size());
    }
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

const std::filesystem::path& scratch_file() {
  // In memory where the system offers it: the file is written once per input.
  static const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm")
                                                  ? std::filesystem::path("/dev/shm")
                                                  : std::filesystem::temp_directory_path();
  static const std::filesystem::path path =
      folder / ("orvel-line-reader-fuzz-" + std::to_string(getpid()));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto encoding = kEncodings[data[0] & 3];
  // With the third bit, the rest repeats until the file fills two buffers and a bit.
  const bool long_file = (data[0] & 4) != 0 && size > 1;
  Bytes file(data + 1, data + size);
  while (long_file && file.size() <= 2 * orvel::sets::fs::LineReader::kBufferSize) {
    file.insert(file.end(), data + 1, data + size);
  }
  {
    std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    check(out.good(), "the scratch file is written");
  }

  auto opened = orvel::platform::OsFile::open(scratch_file(), {.read = true});
  check(opened.ok(), "the scratch file opens");
  std::filesystem::remove(scratch_file());  // the open descriptor keeps it readable
  const LineEndings endings = LineEndings::for_encoding(encoding);
  orvel::sets::fs::LineReader reader(std::move(opened).value(), endings);
  std::vector<Bytes> lines;
  while (true) {
    auto line = reader.next();
    check(line.ok(), "reading a file does not fail");
    if (!line.value()) break;
    lines.push_back(std::move(*line.value()));
    check(lines.size() <= file.size(), "the reader ends");
  }
  check(!reader.next().value().has_value(), "the end stays the end");
  check(lines == reference_lines(file, endings), "the lines are the rule's lines");
  return 0;
}
