#include "platform/posix/download_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "common/missing_tool.h"
#include "platform/posix/name_fitting.h"

namespace orvel::platform::posix {
namespace {

namespace fs = std::filesystem;
using Outcome = CommitResult::Outcome;

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead >= 0x80 && lead < 0xC0) return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(DownloadFileName, TheProposedNameIsAPlainFileNameThatFitsWithTheDownloadsAdditions) {
  const std::string long_ascii = repeated("a", 300) + ".pdf";
  const std::string long_accents = repeated("\u00e9", 150) + ".txt";         // 2 bytes each
  const std::string long_cjk = repeated("\u4e0b\u8f7d", 60) + ".tar.gz";     // 3 bytes each
  const std::string long_emoji = "x" + repeated("\U0001F4C4", 70) + ".csv";  // 4 bytes each
  const std::string long_extension = "report." + repeated("e", 290);
  struct Case {
    std::string suggested;
    std::string plain;
  };
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.config/autostart/evil.desktop", "evil.desktop"},
      {"/etc/passwd", "passwd"},
      {".bashrc", "bashrc"},
      {"...hidden.txt", "hidden.txt"},
      {"folder/", "download"},
      {"..", "download"},
      {"", "download"},
      {"a\\b.txt", "a\\b.txt"},  // a backslash is no folder separator here
      {"t\u00e9l\u00e9chargement .txt", "t\u00e9l\u00e9chargement .txt"},
      // Cut to 239 bytes (255 less the room for ".wkdownload" and " (N)"), the extension kept,
      // between two characters.
      {long_ascii, repeated("a", 235) + ".pdf"},
      {long_accents, repeated("\u00e9", 117) + ".txt"},
      {long_cjk, repeated("\u4e0b\u8f7d", 39) + ".gz"},
      {long_emoji, "x" + repeated("\U0001F4C4", 58) + ".csv"},
      // No extension worth keeping: the name's start.
      {long_extension, long_extension.substr(0, 239)},
      {"../" + repeated("b", 300), repeated("b", 239)},
  };
  for (const auto& [suggested, plain] : cases) {
    const std::string got = plain_file_name(suggested);
    EXPECT_EQ(got, plain) << suggested;
    EXPECT_LE(got.size() + std::string(".wkdownload").size(), kNameMax) << suggested;
    EXPECT_TRUE(valid_utf8(got)) << suggested;
  }
}

TEST(DownloadFileName, OneCutServesTheWholeFileWriteAndTheDownload) {
  // The whole-file write keeps the start of a name without extension (its temporary's prefix).
  EXPECT_EQ(fitted_name(repeated("\u00e9", 120), 234), repeated("\u00e9", 117));
  EXPECT_EQ(fitted_name("short.txt", 234), "short.txt");
  // A cut that lands inside a 3-byte character steps back to its start.
  EXPECT_EQ(fitted_name(repeated("\u4e0b", 10), 10), repeated("\u4e0b", 3));
}

}  // namespace
}  // namespace orvel::platform::posix
