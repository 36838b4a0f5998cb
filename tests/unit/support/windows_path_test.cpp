#include "support/windows_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvel::support::winpath {
namespace {

using Pieces = std::vector<std::string>;

// Runs one row: either the expected answer or, when `error` is set, the expected failure text.
void expect_answer(const Result<std::string>& got, const std::optional<std::string>& answer,
                   const std::string& error) {
  if (answer) {
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(got.value(), *answer);
  } else {
    ASSERT_FALSE(got.ok()) << got.value();
    EXPECT_EQ(got.error().message, error);
  }
}

constexpr auto kNone = std::nullopt;

// ---- component split ----------------------------------------------------------------------------

TEST(WindowsPathSplit, ReadsPrefixRootAndNames) {
  using K = PrefixKind;
  const Name cur{NameKind::kCurrent, "."};
  const Name up{NameKind::kParent, ".."};
  const auto n = [](std::string text) { return Name{NameKind::kNormal, std::move(text)}; };
  const auto p = [](K kind, std::string text) { return Prefix{kind, std::move(text)}; };
  struct Row {
    std::string path;
    Components expected;
  };
  const std::vector<Row> rows = {
      {"", {}},
      {R"(C:\a\b)", {p(K::kDrive, "C:"), true, {n("a"), n("b")}}},
      {"C:/a", {p(K::kDrive, "C:"), true, {n("a")}}},
      {"C:a", {p(K::kDrive, "C:"), false, {n("a")}}},
      {"c:", {p(K::kDrive, "c:"), false, {}}},
      {R"(\a)", {kNone, true, {n("a")}}},
      {R"(a/b\\c/)", {kNone, false, {n("a"), n("b"), n("c")}}},
      {"1:/a", {kNone, false, {n("1:"), n("a")}}},
      // "." is kept only first in a path without a root; ".." always.
      {"./a", {kNone, false, {cur, n("a")}}},
      {".", {kNone, false, {cur}}},
      {R"(C:.\a)", {p(K::kDrive, "C:"), false, {cur, n("a")}}},
      {"a/./b/.", {kNone, false, {n("a"), n("b")}}},
      {"/./a", {kNone, true, {n("a")}}},
      {"../a/..", {kNone, false, {up, n("a"), up}}},
      {R"(\\srv\sh\x)", {p(K::kUnc, R"(\\srv\sh)"), true, {n("x")}}},
      {"//srv/sh", {p(K::kUnc, "//srv/sh"), false, {}}},
      {R"(\\srv)", {kNone, true, {n("srv")}}},  // no share: not a UNC prefix
      {R"(\\srv\)", {kNone, true, {n("srv")}}},
      {R"(\\.\COM1)", {p(K::kDevice, R"(\\.\COM1)"), false, {}}},
      {"//./pipe/x", {p(K::kDevice, "//./pipe"), true, {n("x")}}},
      // Verbatim: only "\" separates and "." stays a name.
      {R"(\\?\C:\x/y)", {p(K::kVerbatimDrive, R"(\\?\C:)"), true, {n("x/y")}}},
      {R"(\\?\C:)", {p(K::kVerbatimDrive, R"(\\?\C:)"), false, {}}},
      {R"(\\?\C:\a\.\..\b)", {p(K::kVerbatimDrive, R"(\\?\C:)"), true, {n("a"), cur, up, n("b")}}},
      {R"(\\?\C:x)", {p(K::kVerbatim, R"(\\?\C:x)"), false, {}}},
      {R"(\\?\UNC\srv\sh\x)", {p(K::kVerbatimUnc, R"(\\?\UNC\srv\sh)"), true, {n("x")}}},
      {R"(\\?\unc\srv\sh)", {p(K::kVerbatimUnc, R"(\\?\unc\srv\sh)"), false, {}}},
      // An empty share still takes the separator after the server.
      {R"(\\?\UNC\srv\\x)", {p(K::kVerbatimUnc, R"(\\?\UNC\srv\)"), true, {n("x")}}},
      {R"(\\?\UNC\srv)", {p(K::kVerbatimUnc, R"(\\?\UNC\srv)"), false, {}}},
      {R"(\\?\Volume{1}\a)", {p(K::kVerbatim, R"(\\?\Volume{1})"), true, {n("a")}}},
      // Only the exact "\\?\" is verbatim; "//?/C:" is an ordinary "\\server\share" form.
      {"//?/C:/x", {p(K::kUnc, "//?/C:"), true, {n("x")}}},
  };
  for (const auto& row : rows) EXPECT_EQ(split(row.path), row.expected) << row.path;
}

TEST(WindowsPathSplit, AbsoluteNeedsARootedDriveOrAnotherPrefix) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {R"(C:\)", true},
      {"C:/x", true},
      {R"(\\srv\sh\x)", true},
      {R"(\\srv\sh)", true},
      {R"(\\.\COM1)", true},
      {R"(\\?\C:)", true},
      {R"(\\?\UNC\srv\sh)", true},
      {R"(\a)", false},
      {"/", false},
      {"C:", false},
      {"C:x", false},
      {"x", false},
      {"", false},
      {R"(\\srv)", false},
  };
  for (const auto& [path, absolute] : rows) EXPECT_EQ(is_absolute(path), absolute) << path;
}

// ---- joining rule and verbatim simplification
// -----------------------------------------------------

TEST(WindowsPathAppend, FollowsTheJoiningRule) {
  struct Row {
    std::string base, piece, expected;
  };
  const std::vector<Row> rows = {
      {R"(C:\a)", "b", R"(C:\a\b)"},
      {R"(C:\a\)", "b", R"(C:\a\b)"},
      {"C:/a/", "b", "C:/a/b"},
      {"C:", "b", "C:b"},  // no separator after a bare drive
      {"", "b", "b"},
      {"a", "", R"(a\)"},
      {"a/", "", "a/"},
      {"C:", "", "C:"},
      {R"(C:\a)", R"(D:\b)", R"(D:\b)"},
      {R"(C:\a)", "D:b", "D:b"},
      {R"(C:\a)", R"(\\srv\sh)", R"(\\srv\sh)"},
      {R"(C:\a)", R"(\b)", R"(C:\b)"},  // a root keeps only the base's prefix
      {R"(\\srv\sh\x)", "/y", R"(\\srv\sh/y)"},
      {"a", R"(\b)", R"(\b)"},
      {R"(\\?\C:\a)", "b/../c/./d", R"(\\?\C:\a\c\d)"},
      {R"(\\?\C:\a)", R"(..\..\..)", R"(\\?\C:\)"},
      {R"(\\?\C:\a)", R"(\b)", R"(\\?\C:\b)"},
      {R"(\\?\C:)", "a", R"(\\?\C:\a)"},
      {R"(\\?\C:\a\..)", "..", R"(\\?\C:\a\..)"},  // ".." removes only a normal name
      {R"(\\?\C:\a)", "", R"(\\?\C:\a\)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(append(row.base, row.piece), row.expected) << row.base << " + " << row.piece;
  }
}

TEST(WindowsPathStripVerbatim, StripsOnlyWhenTheDrivePathNamesTheSameFile) {
  const std::vector<std::pair<std::string, std::string>> stripped = {
      {R"(\\?\C:\a\b)", R"(C:\a\b)"},
      {R"(\\?\c:\x)", R"(c:\x)"},
      {R"(\\?\C:\)", R"(C:\)"},
      {R"(\\?\C:\console)", R"(C:\console)"},
      {R"(\\?\C:\com10.txt)", R"(C:\com10.txt)"},
      {R"(\\?\C:\.con)", R"(C:\.con)"},
      {R"(\\?\C:\a b\c.d)", R"(C:\a b\c.d)"},
  };
  for (const auto& [path, expected] : stripped) EXPECT_EQ(strip_verbatim_prefix(path), expected);

  const std::vector<std::string> kept = {
      R"(\\?\C:)",  // the volume, not the drive-relative "C:"
      R"(\\?\C:\a\..\b)",
      R"(\\?\C:\a\.\b)",
      // Device names, with any extension, in any letter case, in any component.
      R"(\\?\C:\con)",
      R"(\\?\C:\CON.txt)",
      R"(\\?\C:\nul .txt)",
      R"(\\?\C:\Com9.tar.gz)",
      R"(\\?\C:\lpt1\a)",
      R"(\\?\C:\COM0)",
      "\\\\?\\C:\\LPT\u00B9",
      R"(\\?\C:\conin$)",
      // Names Win32 would alter or refuse.
      R"(\\?\C:\a.)",
      R"(\\?\C:\a )",
      R"(\\?\C:\a:b)",
      R"(\\?\C:\a*b)",
      R"(\\?\C:\a/b)",
      R"(\\?\C:\a"b)",
      std::string("\\\\?\\C:\\a\x01"
                  "b"),
      // Other prefixes.
      R"(\\?\UNC\srv\sh\x)",
      R"(\\?\Volume{1}\x)",
      R"(C:\a)",
      R"(\\.\C:\a)",
      "",
  };
  for (const auto& path : kept) EXPECT_EQ(strip_verbatim_prefix(path), path);
}

TEST(WindowsPathStripVerbatim, LimitsThePathTo260Utf16Units) {
  const std::string start = R"(\\?\C:\)";  // 7 units
  EXPECT_EQ(strip_verbatim_prefix(start + std::string(253, 'a')), R"(C:\)" + std::string(253, 'a'));
  const std::string too_long = start + std::string(254, 'a');
  EXPECT_EQ(strip_verbatim_prefix(too_long), too_long);

  // U+1F600 is four UTF-8 bytes but two UTF-16 units.
  std::string faces;
  for (int i = 0; i < 126; ++i) faces += "\U0001F600";
  EXPECT_EQ(strip_verbatim_prefix(start + faces + "a"), R"(C:\)" + faces + "a");  // 260 units
  const std::string faces_too_long = start + faces + "\U0001F600";                // 261 units
  EXPECT_EQ(strip_verbatim_prefix(faces_too_long), faces_too_long);
}

// ---- path operations
// -----------------------------------------------------------------------------

TEST(WindowsPathNormalize, CleansUpLexically) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {".", "."},
      {"..", ".."},
      {"", ""},
      {R"(a\..\..\b)", "b"},
      {"a/b/", R"(a\b\)"},
      // A root keeps one final separator: a second would not survive normalising again.
      {R"(C:\)", R"(C:\)"},
      {"C:/", R"(C:\)"},
      {R"(C:\\)", R"(C:\)"},
      {R"(C:\a\)", R"(C:\a\)"},
      {"C:/a/./b/../c", R"(C:\a\c)"},
      {R"(a//b\\\c)", R"(a\b\c)"},
      {R"(..\a)", "a"},  // ".." never climbs above the start of a relative path
      {"/a/../..", R"(\)"},
      {R"(C:\..\..)", R"(C:\)"},
      {R"(\\srv\sh\..\x)", R"(\\srv\sh\x)"},
      {"//srv/sh/a", R"(//srv/sh\a)"},  // the prefix keeps its separators
      {R"(\\srv\sh)", R"(\\srv\sh)"},
      {R"(\\.\COM1)", R"(\\.\COM1)"},
      {"a/C:/b", R"(a\C:\b)"},  // a later name never replaces what came before
      {R"(\\?\C:\a\..\b)", R"(C:\b)"},
      {R"(\\?\C:\a\.\b)", R"(C:\a\b)"},
      {R"(\\?\C:\a/b)", R"(\\?\C:\a/b)"},
      {R"(\\?\UNC\srv\sh\a\..\b)", R"(\\?\UNC\srv\sh\b)"},
      // Answers that stay relative and never turn into a root or a drive.
      {"./", R"(.\)"},
      {"../", R"(..\)"},
      {"a/..", "."},
      {"a/../", R"(.\)"},
      {"/", R"(\)"},
      {"//", R"(\)"},
      {"C:a", "C:a"},
      {R"(C:a\..\b)", "C:b"},
      {"c:", "c:"},
      {"C:./", R"(C:.\)"},
      {"./C:/x", R"(.\C:\x)"},
      {"a/../C:x", R"(.\C:x)"},
      // In a verbatim path only "\" separates: "a/" is one name and no trailing separator.
      {R"(\\?\C:\a/)", R"(\\?\C:\a/)"},
      {R"(\\?\C:\a/\)", R"(\\?\C:\a/\)"},
      {R"(\\?\C:\a\)", R"(C:\a\)"},
      // A prefix alone that ends in a separator keeps it once.
      {R"(\\.\)", R"(\\.\)"},
      {R"(\\?\UNC\)", R"(\\?\UNC\)"},
      {R"(\\srv\sh\)", R"(\\srv\sh\)"},
      {R"(\\srv\sh\..\)", R"(\\srv\sh\)"},
  };
  for (const auto& [path, expected] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(normalize(path), expected);
    EXPECT_EQ(normalize(expected), expected) << "normalising twice changes nothing";
  }
}

TEST(WindowsPathJoin, ConcatenatesThenNormalises) {
  const std::vector<std::pair<Pieces, std::string>> rows = {
      {{}, "."},
      {{"", ""}, "."},
      {{"a", ".."}, "."},
      {{"a", "b", R"(..\c)"}, R"(a\c)"},
      {{"a", R"(C:\b)"}, R"(a\C:\b)"},  // an absolute piece does not restart the path
      {{"a", "/b"}, R"(a\b)"},
      {{"a/", "", "b"}, R"(a\b)"},
      {{"C:", "a"}, R"(C:\a)"},
      {{R"(C:\a)", "..", "..", "b"}, R"(C:\b)"},
      {{"..", "a"}, "a"},
      {{R"(\\srv\sh)", "x"}, R"(\\srv\sh\x)"},
      {{R"(\\?\C:\a)", "b"}, R"(C:\a\b)"},
      {{"a", "..", "C:x"}, R"(.\C:x)"},
      {{R"(\\?\C:\a/)", "b"}, R"(\\?\C:\a/\b)"},           // "/" ends no verbatim name
      {{R"(\\?\UNC\srv)", R"(\x)"}, R"(\\?\UNC\srv\\x)"},  // "x" stays a name, not the share
  };
  for (const auto& [pieces, expected] : rows) {
    SCOPED_TRACE(::testing::PrintToString(pieces));
    EXPECT_EQ(join(pieces), expected);
    if (expected != "C:a" && expected.size() > 2) {
      EXPECT_EQ(join(Pieces{expected}), expected) << "joining the answer again changes nothing";
    }
  }
}

TEST(WindowsPathResolve, JoinsOntoTheCurrentDirectory) {
  struct Row {
    std::string current_dir;
    Pieces pieces;
    std::string expected;
  };
  const std::string cwd = R"(C:\work)";
  const std::vector<Row> rows = {
      {cwd, {}, cwd},
      {R"(C:\work\)", {}, cwd},
      {cwd, {"a"}, R"(C:\work\a)"},
      {cwd, {"a/./b/", "../c"}, R"(C:\work\a\c)"},
      {cwd, {R"(\x)"}, R"(C:\x)"},                    // a root keeps the current drive
      {cwd, {"a", R"(D:\b)", "..", "c"}, R"(D:\c)"},  // the last absolute piece restarts
      {cwd, {R"(D:\x\..\y)"}, R"(D:\y)"},
      {cwd, {".."}, R"(C:\)"},
      {cwd, {"..", "..", ".."}, R"(C:\)"},
      {cwd, {R"(\\srv\sh\a)", "..", ".."}, R"(\\srv\sh\)"},
      {cwd, {R"(\\?\C:\a\..\b)"}, R"(C:\b)"},
      {R"(\\srv\sh\dir)", {R"(\x)"}, R"(\\srv\sh\x)"},
      // Drive-relative forms still give an absolute answer.
      {cwd, {"D:x"}, R"(D:\x)"},
      {cwd, {"D:"}, R"(D:\)"},
      {cwd, {"c:x"}, R"(C:\work\x)"},
      {cwd, {R"(a\C:x)"}, R"(C:\work\x)"},  // a name with a drive restarts the path
      {cwd, {R"(a\D:x\y)"}, R"(D:\x\y)"},
      // Every drive-relative restart is anchored again.
      {R"(C:\)", {"D:E:L:"}, R"(L:\)"},
      {cwd, {"D:E:x", "y"}, R"(E:\x\y)"},
      {cwd, {"D:C:x"}, R"(C:\work\x)"},
      {cwd, {"D:.."}, R"(D:\)"},
      // In a verbatim path every name is literal: "a:b" and "c:/" restart nothing.
      {cwd, {R"(\\?\C:\x\a:b)"}, R"(\\?\C:\x\a:b)"},
      {cwd, {R"(\\?\C:\x\c:/)"}, R"(\\?\C:\x\c:/)"},
      {cwd, {R"(\\?\C:\x)", "c:/"}, R"(c:\)"},  // a piece of its own is not a name
      {R"(\\?\C:\w)", {"c:y"}, R"(C:\w\y)"},
      // The current directory is normalised wherever it is used.
      {"C:/work/", {"c:x"}, R"(C:\work\x)"},
      {"C:/work/./a/..", {"c:x"}, R"(C:\work\x)"},
      {"C:/work", {"x"}, R"(C:\work\x)"},
      // A NUL is text here; the file-system boundary refuses it.
      {cwd, {std::string("a\0b", 3)}, std::string("C:\\work\\a\0b", 11)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.current_dir + " " + ::testing::PrintToString(row.pieces));
    const std::string resolved = resolve(row.pieces, row.current_dir);
    EXPECT_EQ(resolved, row.expected);
    EXPECT_TRUE(is_absolute(resolved));
    EXPECT_EQ(normalize(resolved), resolved) << "the answer is normalised";
  }
}

TEST(WindowsPathResolve, WordsTheCurrentDirectoryFailure) {
  EXPECT_EQ(current_dir_error("Access is denied. (os error 5)").message,
            "failed to read current dir: Access is denied. (os error 5)");
}

TEST(WindowsPathDirname, RemovesTheLastName) {
  const std::string no_parent = "path does not have a parent";
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {"a", ""},
      {R"(a\b\)", "a"},
      {"a/./b", "a"},
      {"a//b", "a"},
      {"a/b/./", "a"},
      {R"(C:\a)", R"(C:\)"},
      {"C:/a/b", "C:/a"},  // answered as written
      {"C:a", "C:"},
      {"/a", "/"},
      // "." names right before the last name go with it.
      {"./a", ""},
      {"././a", ""},
      {R"(C:.\a)", "C:"},
      {"a/./b", "a"},
      {"./a/b", "./a"},
      {R"(\\?\C:\a\.\b)", R"(C:\a)"},
      {R"(\\?\C:\.\b)", R"(C:\)"},
      {".", ""},
      {"..", ""},
      {"a/..", "a"},
      {R"(\\srv\sh\x)", R"(\\srv\sh\)"},
      {R"(\\?\C:\a\b)", R"(C:\a)"},
      {R"(\\?\C:\a)", R"(C:\)"},
      {R"(\\?\UNC\srv\sh\x)", R"(\\?\UNC\srv\sh\)"},
      {R"(C:\)", kNone},
      {"C:", kNone},
      {R"(\)", kNone},
      {"", kNone},
      {R"(\\srv\sh)", kNone},
      {R"(\\srv\sh\)", kNone},
      {R"(\\.\COM1)", kNone},
      {R"(\\?\C:\)", kNone},
  };
  for (const auto& [path, expected] : rows) {
    SCOPED_TRACE(path);
    expect_answer(dirname(path), expected, no_parent);
  }
}

TEST(WindowsPathExtname, TakesTheTextAfterTheLastDot) {
  const std::string none = "path does not have an extension";
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {"archive.tar.gz", "gz"},
      {"report.txt", "txt"},
      {"name.", ""},
      {R"(C:\x.y\file.TXT)", "TXT"},
      {"dir.d/", "d"},
      {"..x", "x"},
      {".a.b", "b"},
      {R"(\\?\C:\a.b/c)", "b/c"},  // one verbatim name
      {".profile", kNone},
      {".bashrc", kNone},
      {R"(C:\dir.d\file)", kNone},
      {"a/.", kNone},
      {R"(C:\)", kNone},
      {R"(a\..)", kNone},
      {"..", kNone},
      {"", kNone},
  };
  for (const auto& [path, expected] : rows) {
    SCOPED_TRACE(path);
    expect_answer(extname(path), expected, none);
  }
}

TEST(WindowsPathBasename, TakesTheLastNameLessAnExactEnding) {
  const std::string none = "path does not have a basename";
  struct Row {
    std::string path;
    std::optional<std::string> ext;
    std::optional<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"report.txt", kNone, "report.txt"},
      {"report.txt", ".txt", "report"},
      {"report.txt", "txt", "report."},
      {"report.txt", "report.txt", ""},
      {"report.txt", ".TXT", "report.txt"},  // letter case counts
      {"a.txt", "longer.txt", "a.txt"},
      {"report.txt", "", "report.txt"},
      {"archive.tar.gz", ".gz", "archive.tar"},
      {".bashrc", kNone, ".bashrc"},
      {".bashrc", ".bashrc", ""},
      {R"(C:\a\b\)", kNone, "b"},
      {"a/.", kNone, "a"},
      {R"(\\srv\sh\x.y)", ".y", "x"},
      {"", kNone, kNone},
      {R"(C:\)", kNone, kNone},
      {"C:", kNone, kNone},
      {".", kNone, kNone},
      {"..", kNone, kNone},
      {R"(a\..)", kNone, kNone},
      {R"(\\srv\sh)", kNone, kNone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path + " ext " + row.ext.value_or("(none)"));
    const auto got = row.ext ? basename(row.path, *row.ext) : basename(row.path);
    expect_answer(got, row.expected, none);
  }
}

TEST(WindowsPathNul, IsTextToEveryOperation) {
  // The file-system boundary refuses a NUL; these functions only compute text.
  const std::string path("C:\\a\0.t\0t", 9);
  EXPECT_EQ(normalize(path), path);
  EXPECT_EQ(join(Pieces{"a", std::string("b\0", 2)}), std::string("a\\b\0", 4));
  expect_answer(dirname(path), R"(C:\)", "");
  expect_answer(basename(path), std::string("a\0.t\0t", 6), "");
  expect_answer(basename(path, std::string(".t\0t", 4)), std::string("a\0", 2), "");
  expect_answer(extname(path), std::string("t\0t", 3), "");
  EXPECT_EQ(strip_verbatim_prefix(std::string("\\\\?\\C:\\a\0", 9)),
            std::string("\\\\?\\C:\\a\0", 9));  // not a plain name
}

}  // namespace
}  // namespace orvel::support::winpath
