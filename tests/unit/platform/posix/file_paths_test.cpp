/*
 * Tests how page-style paths and file URLs become POSIX paths, that page text of a POSIX path
 * reads back to the same path, and how canonical_path resolves real files. The path tests are
 * tables of Row values that expect_rows runs through one converter. The canonical_path tests use a
 * fixture that builds a temporary tree with symbolic links and removes it when the test ends.
 */
#include "platform/file_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sets/path/page_text.h"

namespace orvel::platform {
namespace {

namespace stdfs = std::filesystem;

// These reasons end not_on_linux's message, so each expected refusal in the tables is built the
// same way.
constexpr const char* kDrive = "drive letters do not exist here";
constexpr const char* kShare = "network shares are not paths here";
constexpr const char* kVerbatim = "verbatim paths do not exist here";
constexpr const char* kDevice = "device paths do not exist here";

// For example, not_on_linux("c:x", kDrive) gives "unsupported path on Linux: c:x (drive letters do
// not exist here)".
std::string not_on_linux(const std::string& path, const char* why) {
  return "unsupported path on Linux: " + path + " (" + why + ")";
}

// A row with posix set must convert to exactly that string. The failure text is compared only when
// posix is empty.
struct Row {
  std::string input;
  std::optional<std::string> posix;  // the answer, or none for the failure below
  std::string failure = {};
};

// An ASSERT failing in this helper returns from expect_rows, so the rows after it go unchecked for
// that test.
template <class Convert>
void expect_rows(const std::vector<Row>& rows, Convert convert) {
  for (const Row& row : rows) {
    const auto got = convert(row.input);
    if (row.posix) {
      ASSERT_TRUE(got.ok()) << row.input << ": " << got.error().message;
      EXPECT_EQ(got->string(), *row.posix) << row.input;
    } else {
      ASSERT_FALSE(got.ok()) << row.input << " gave " << got->string();
      EXPECT_EQ(got.error().message, row.failure) << row.input;
    }
  }
}

TEST(PosixPath, PagePathsBecomePosixPathsOrAClearRefusal) {
  expect_rows(
      {
          {R"(\home\u\a.txt)", "/home/u/a.txt"},
          {"/home/u/", "/home/u"},
          {R"(/home\\u//a)", "/home/u/a"},
          {R"(a\b)", "a/b"},
          {R"(.\a)", "./a"},
          {R"(\a\.\b\..\c)", "/a/b/../c"},  // ".." is left to the file system
          {R"(\)", "/"},
          {R"(ab:c\d)", "ab:c/d"},     // ":" in a name is no drive
          {R"(\\server)", "/server"},  // no share: a rooted name, as Windows reads it too
          {"", std::nullopt, "the path is empty"},
          {std::string("/a\0/etc", 7), std::nullopt, "path contains a NUL character"},
          {R"(C:\x)", std::nullopt, not_on_linux(R"(C:\x)", kDrive)},
          {"c:x", std::nullopt, not_on_linux("c:x", kDrive)},
          {R"(\\server\share\x)", std::nullopt, not_on_linux(R"(\\server\share\x)", kShare)},
          {"//server/share", std::nullopt, not_on_linux("//server/share", kShare)},
          {R"(\\?\UNC\s\h\x)", std::nullopt, not_on_linux(R"(\\?\UNC\s\h\x)", kShare)},
          {R"(\\?\C:\x)", std::nullopt, not_on_linux(R"(\\?\C:\x)", kVerbatim)},
          {R"(\\?\Volume{x}\y)", std::nullopt, not_on_linux(R"(\\?\Volume{x}\y)", kVerbatim)},
          {R"(\\.\COM1)", std::nullopt, not_on_linux(R"(\\.\COM1)", kDevice)},
      },
      native_path_from_page);
}

TEST(PosixPath, FileUrlsAreDecodedWithoutLettingASegmentClimbOrSplit) {
  // Every URL refusal shares this one message, so these rows cannot tell which check refused the
  // URL.
  const std::string invalid = "URL is not a valid path";
  expect_rows(
      {
          {"file:///home/u/a%20b.txt", "/home/u/a b.txt"},
          {"file://localhost/etc/x", "/etc/x"},
          {"file:///home/u/%C3%A9t%C3%A9", "/home/u/\xC3\xA9t\xC3\xA9"},
          {"file:///a//b/", "/a/b"},
          {"file:///a?q=1#frag", "/a"},
          {"file:///", "/"},
          // The URL parser applies dot segments, encoded ones too, within the URL's own path.
          {"file:///a/%2e%2e/b", "/b"},
          {"file:///a/b/.%2E/./c", "/a/c"},
          // A decoded segment that would add a separator, a dot segment or a NUL is refused.
          {"file:///a/..%2F..%2Fetc/passwd", std::nullopt, invalid},
          {"file:///a/..%5C..%5Cetc", std::nullopt, invalid},
          {"file:///a/%2F", std::nullopt, invalid},
          {"file:///a/x%00.txt", std::nullopt, invalid},
          {"file:///a/%FF", std::nullopt, invalid},
          {"https://example.com/a", std::nullopt, invalid},
          {"notes:x", std::nullopt, invalid},
          {"not a url", std::nullopt, invalid},
          {"file://server/share/x", std::nullopt, not_on_linux("file://server/share/x", kShare)},
          {"file:///C:/Windows", std::nullopt, not_on_linux("file:///C:/Windows", kDrive)},
          {"file:///c|/x", std::nullopt, not_on_linux("file:///c|/x", kDrive)},
          {"file:///c%3A/x", std::nullopt, not_on_linux("file:///c%3A/x", kDrive)},
      },
      native_path_from_file_url);
}

TEST(PosixPath, PageTextOfAPosixPathRoundTrips) {
  // Each path goes to page text and back. "/a b/é" adds a space and a non-ASCII name.
  for (const char* posix : {"/home/u/x", "/", "rel/x", "/a b/é"}) {
    const auto page = sets::path::page_text_of(posix);
    ASSERT_TRUE(page.ok()) << posix << ": " << page.error().message;
    // The result is dereferenced unchecked, so a failed conversion here is not reported as a clean
    // assertion.
    EXPECT_EQ(native_path_from_page(page.value())->string(), posix) << page.value();
  }
  // The page form swaps each "/" for a backslash and keeps dotted names as they are.
  EXPECT_EQ(sets::path::page_text_of("/home/u/.local/share/fr.orvel.dashboard").value(),
            R"(\home\u\.local\share\fr.orvel.dashboard)");
  // A backslash is an ordinary character in a POSIX name, but it would read back as a separator,
  // so it is refused.
  EXPECT_FALSE(sets::path::page_text_of("/a\\b/c").ok());  // one POSIX name, two to the page
  // A name whose bytes are not valid UTF-8 is refused.
  EXPECT_FALSE(sets::path::page_text_of("/a/\xff").ok());
}

// canonical_path on real files; the scope tests put it under attack.
class PosixPathCanonical : public ::testing::Test {
 protected:
  PosixPathCanonical() {
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array. canonical
    // then resolves /tmp itself, so the expected strings match what canonical_path returns.
    char pattern[] = "/tmp/orvel-canonical-XXXXXX";
    root_ = stdfs::canonical(mkdtemp(pattern));
    stdfs::create_directories(root_ / "dir/sub");
    std::ofstream(root_ / "dir/file.txt") << "x";
    // A relative link is read from the folder holding it, so dir/rel leads to dir/sub. dangling
    // points at names that do not exist, and loop points at itself.
    stdfs::create_symlink("sub", root_ / "dir/rel");      // relative, read from dir
    stdfs::create_symlink(root_ / "dir", root_ / "abs");  // absolute
    stdfs::create_symlink("gone/new.txt", root_ / "dir/dangling");
    stdfs::create_symlink("loop", root_ / "dir/loop");
  }
  // remove_all deletes the links themselves, never what they point to.
  ~PosixPathCanonical() override { stdfs::remove_all(root_); }

  // Folds success and failure into one string, so each expectation is a single comparison.
  std::string canonical(const std::string& below_root) {
    const auto got = canonical_path(root_.string() + below_root);
    return got ? got->text() + " missing " + std::to_string(got->missing_names())
               : "error: " + got.error().message;
  }

  stdfs::path root_;
};

TEST_F(PosixPathCanonical, ResolvesNameByNameLikeTheKernel) {
  const std::string r = root_.string();
  EXPECT_EQ(canonical("/dir/file.txt"), r + "/dir/file.txt missing 0");
  EXPECT_EQ(canonical("//dir/./sub/"), r + "/dir/sub missing 0");
  EXPECT_EQ(canonical("/dir/rel/../file.txt"), r + "/dir/file.txt missing 0");
  EXPECT_EQ(canonical("/abs/rel"), r + "/dir/sub missing 0");
  // abs leads to dir, and neither new nor deeper.txt exists, which gives two missing names.
  EXPECT_EQ(canonical("/abs/new/deeper.txt"), r + "/dir/new/deeper.txt missing 2");
  // The dangling link is still followed: gone and new.txt are both missing, so the count is 2.
  EXPECT_EQ(canonical("/dir/dangling"), r + "/dir/gone/new.txt missing 2");
  // A ".." after a missing name cannot be resolved, so this is an error rather than a guess.
  EXPECT_EQ(canonical("/dir/new/../file.txt").substr(0, 7), "error: ");
  // A regular file used as a folder fails, whether a name or "." follows it.
  EXPECT_EQ(canonical("/dir/file.txt/x").substr(0, 7), "error: ");
  EXPECT_EQ(canonical("/dir/file.txt/.").substr(0, 7), "error: ");
  EXPECT_EQ(canonical("/dir/loop"),
            "error: cannot resolve " + r + "/dir/loop: too many levels of symbolic links");
  // A single name of 300 bytes is longer than the usual 255-byte limit, so it must fail.
  EXPECT_EQ(canonical("/dir/" + std::string(300, 'n')).substr(0, 7), "error: ");
  // "/.." stays at the root, as the kernel reads it.
  EXPECT_EQ(canonical_path(stdfs::path("/..")).value().text(), "/");
  EXPECT_EQ(canonical_path(stdfs::path("")).error().message, "the path is empty");
  EXPECT_EQ(canonical_path(stdfs::path(std::string("/tmp\0x", 6))).error().message,
            "path contains a NUL character");
}

}  // namespace
}  // namespace orvel::platform
