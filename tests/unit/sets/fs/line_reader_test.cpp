/*
 * Checks how LineReader splits a file's bytes into lines. Each case writes its bytes to a
 * temporary file, opens it with platform::OsFile and calls next() until the reader reports the end
 * or a failure. Each result is either an error, an empty optional for the end, or one line with
 * its ending removed. The cases cover LF and CRLF, a CR with no LF after it, a last line with no
 * ending, UTF-16 in both byte orders, lines that cross the read buffer's edge, and a read that
 * fails and is tried again.
 */
#include "sets/fs/line_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace orvel::sets::fs {
namespace {

namespace stdfs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Copies each char as one byte, so fixtures can be written as string literals.
Bytes bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Every line of a fixture file until the end, or the first failure as "failure: <text>".
class FsLineReader : public ::testing::Test {
 protected:
  FsLineReader() {
    // mkdtemp fills in the trailing XXXXXX inside the buffer it is given, so it needs the string's
    // writable data and not a literal; each test gets its own folder.
    std::string pattern = (stdfs::temp_directory_path() / "orvel-lines-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~FsLineReader() override { stdfs::remove_all(root_); }

  std::vector<Bytes> lines_of(const Bytes& contents, std::optional<std::string_view> encoding) {
    const stdfs::path file = root_ / "fixture";
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // opened for reading.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    auto opened = platform::OsFile::open(file, platform::OpenMode{.read = true});
    EXPECT_TRUE(opened) << opened.error().message;
    LineReader reader(std::move(opened).value(), LineEndings::for_encoding(encoding));
    std::vector<Bytes> lines;
    // The guard stops the loop after 10000 lines if the reader never reports the end.
    for (int guard = 0; guard < 10'000; ++guard) {
      auto line = reader.next();
      // A failure is kept as one more entry, so a mismatch shows it in place in the list of lines.
      if (!line) {
        lines.push_back(bytes("failure: " + line.error().message));
        break;
      }
      // An empty optional is the end, and a further next() must give the end again, not a line or
      // an error.
      if (!line.value()) {
        EXPECT_FALSE(reader.next().value().has_value()) << "the end stays the end";
        break;
      }
      lines.push_back(std::move(*line.value()));
    }
    return lines;
  }

  stdfs::path root_;
};

TEST_F(FsLineReader, SplitsByteFixturesAtTheirLineFeeds) {
  struct Case {
    const char* name;
    Bytes contents;
    std::optional<std::string_view> encoding;
    std::vector<Bytes> lines;
  };
  const std::optional<std::string_view> le = "utf-16le";
  const std::optional<std::string_view> be = "utf-16be";
  // For example, "only one CR goes": a\r\r\n drops just the CR before the LF, giving a\r. In
  // "encoding names are exact", "UTF-16LE" is treated as bytes, so 61 00 0A 00 splits at the 0A
  // into 61 00 and 00.
  const std::vector<Case> cases = {
      {"empty file", {}, std::nullopt, {}},
      {"LF", bytes("a\nb\n"), std::nullopt, {bytes("a"), bytes("b")}},
      {"CRLF", {0x61, 0x0D, 0x0A, 0x62}, std::nullopt, {bytes("a"), bytes("b")}},
      {"CRLF alone", {0x0D, 0x0A}, std::nullopt, {{}}},
      {"empty lines", bytes("\n\n"), std::nullopt, {{}, {}}},
      {"lone CR is data", bytes("a\rb\nc\r"), std::nullopt, {bytes("a\rb"), bytes("c\r")}},
      {"only one CR goes", bytes("a\r\r\n"), std::nullopt, {bytes("a\r")}},
      {"last line without ending", bytes("a\nlast"), std::nullopt, {bytes("a"), bytes("last")}},
      {"bytes never decoded",
       {0xFF, 0x00, 0xC3, 0x0A, 0x80},
       std::nullopt,
       {{0xFF, 0x00, 0xC3}, {0x80}}},
      {"encoding names are exact", {0x61, 0x00, 0x0A, 0x00}, "UTF-16LE", {{0x61, 0x00}, {0x00}}},
      // UTF-16: "a\r\nb", "\u0A41\u4E00\n" (a character holding the byte 0A), a BOM.
      {"UTF-16 LE",
       {0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62, 0x00},
       le,
       {{0x61, 0x00}, {0x62, 0x00}}},
      {"UTF-16 BE",
       {0x00, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62},
       be,
       {{0x00, 0x61}, {0x00, 0x62}}},
      {"UTF-16 LE with BOM",
       {0xFF, 0xFE, 0x61, 0x00, 0x0A, 0x00, 0x62, 0x00},
       le,
       {{0xFF, 0xFE, 0x61, 0x00}, {0x62, 0x00}}},
      {"UTF-16 BE with BOM", {0xFE, 0xFF, 0x00, 0x61, 0x00, 0x0A}, be, {{0xFE, 0xFF, 0x00, 0x61}}},
      {"UTF-16 LE ending inside a character",
       {0x41, 0x0A, 0x00, 0x4E, 0x0A, 0x00},
       le,
       {{0x41, 0x0A, 0x00, 0x4E}}},
      {"UTF-16 BE ending inside a character",
       {0x4E, 0x00, 0x0A, 0x41, 0x00, 0x0A},
       be,
       {{0x4E, 0x00, 0x0A, 0x41}}},
      {"UTF-16 LE lone CR", {0x0D, 0x00, 0x61, 0x00, 0x0A, 0x00}, le, {{0x0D, 0x00, 0x61, 0x00}}},
      {"UTF-16 LE odd byte at the end", {0x61, 0x00, 0x0A, 0x00, 0x62}, le, {{0x61, 0x00}, {0x62}}},
      {"UTF-16 LE one-byte line feed is data",
       {0x61, 0x0A, 0x62, 0x00},
       le,
       {{0x61, 0x0A, 0x62, 0x00}}},
      {"UTF-16 LE empty line", {0x0D, 0x00, 0x0A, 0x00}, le, {{}}},
  };
  // The case name is streamed so a failing row can be found.
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.contents, c.encoding), c.lines) << c.name;
}

// Lines longer than the buffer, and line feeds split by the buffer's edge.
TEST_F(FsLineReader, LinesCrossTheBufferEdge) {
  constexpr std::size_t kBuffer = LineReader::kBufferSize;
  // 2*kBuffer+10 bytes: the LF at kBuffer-1 ends a line of kBuffer-1 x's, and the CR LF at kBuffer
  // and kBuffer+1 gives an empty line. The remaining 2*kBuffer+10-(kBuffer+2) = kBuffer+8 x's,
  // longer than a buffer, form the last line.
  Bytes one_byte(kBuffer * 2 + 10, 'x');
  one_byte[kBuffer - 1] = '\n';  // the last byte of the first fill
  one_byte[kBuffer] = '\r';
  one_byte[kBuffer + 1] = '\n';
  EXPECT_EQ(lines_of(one_byte, std::nullopt),
            (std::vector<Bytes>{Bytes(kBuffer - 1, 'x'), {}, Bytes(kBuffer + 8, 'x')}));

  // The first fill ends inside U+0A63 (63 0A), and its 0A with the next fill's 00 is no line
  // feed; the line ends at the 0A 00 after U+6400 (00 64).
  Bytes wide;
  // When the size is even, kBuffer/2-1 units take kBuffer-2 bytes. This puts 63 at kBuffer-2 and
  // 0A at kBuffer-1, an odd offset, so that 0A and the next fill's 00 straddle two characters.
  for (std::size_t i = 0; i < kBuffer / 2 - 1; ++i) wide.insert(wide.end(), {0x62, 0x00});
  wide.insert(wide.end(), {0x63, 0x0A, 0x00, 0x64, 0x0A, 0x00});
  // The only line is everything but the final 0A 00.
  Bytes expected(wide.begin(), wide.end() - 2);
  EXPECT_EQ(lines_of(wide, "utf-16le"), std::vector<Bytes>{expected});
}

TEST_F(FsLineReader, AReadFailureIsAFailureAndTheReaderCanTryAgain) {
  // A folder opens, and every read of it fails.
  auto folder = platform::OsFile::open(root_, platform::OpenMode{.read = true});
  ASSERT_TRUE(folder) << folder.error().message;
  LineReader reader(std::move(folder).value(), LineEndings::for_encoding(std::nullopt));
  // Two attempts show that a failed read gives the same error again rather than the end.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto line = reader.next();
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().message, "Is a directory (os error 21)");
  }
}

}  // namespace
}  // namespace orvel::sets::fs
