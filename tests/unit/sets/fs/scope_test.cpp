#include "sets/fs/scope.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_known_folders.h"

namespace orvel::sets::fs {
namespace {

namespace stdfs = std::filesystem;
using platform::Folder;

// How the page writes a POSIX path.
std::string page(const std::string& posix) {
  std::string text = posix;
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

// A real tree in a temporary folder:
//   Data/{a.txt, .env, sub/x.txt}, Secret/s.txt, Cased/A.txt, "w[x]*"/f, wxyz/f
//   Data/out -> ../Secret/s.txt      a relative link out of Data
//   Data/in -> a.txt                 a relative link that stays in Data
//   Data/outdir -> <root>/Secret     a folder link out of Data
//   Data/dangling -> <root>/Secret/new.txt, Data/dangling_in -> new_in.txt
//   Data/loop -> loop, Linked -> Data
class FsScopeTest : public ::testing::Test {
 protected:
  FsScopeTest() {
    char pattern[] = "/tmp/orvel-scope-XXXXXX";
    root_ = stdfs::canonical(mkdtemp(pattern)).string();
    for (const char* folder : {"Data/sub", "Secret", "Cased", "w[x]*", "wxyz"}) {
      stdfs::create_directories(at(folder));
    }
    for (const char* file : {"Data/a.txt", "Data/.env", "Data/sub/x.txt", "Secret/s.txt",
                             "Cased/A.txt", "w[x]*/f", "wxyz/f"}) {
      std::ofstream(at(file)) << "x";
    }
    stdfs::create_symlink("../Secret/s.txt", at("Data/out"));
    stdfs::create_symlink("a.txt", at("Data/in"));
    stdfs::create_symlink(at("Secret"), at("Data/outdir"));
    stdfs::create_symlink(at("Secret/new.txt"), at("Data/dangling"));
    stdfs::create_symlink("new_in.txt", at("Data/dangling_in"));
    stdfs::create_symlink("loop", at("Data/loop"));
    stdfs::create_symlink(at("Data"), at("Linked"));
  }
  ~FsScopeTest() override { stdfs::remove_all(root_); }

  std::string at(const std::string& below) const { return root_ + "/" + below; }

  // "allowed <canonical path>" or the refusal.
  std::string check(const std::string& below_root) const {
    const auto got = check_page_path(page(at(below_root)), scope_, call_scope_);
    return got ? "allowed " + got->string() : got.error().message;
  }
  std::string forbidden(const std::string& below_root) const {
    return "forbidden path: " + page(at(below_root));
  }
  std::string allowed(const std::string& real_below_root) const {
    return "allowed " + at(real_below_root);
  }

  struct Attack {
    std::string path;      // below the root, "/" between names; the page sends it with "\"
    std::string expected;  // the real file when allowed, else empty
  };
  void expect_attacks(const std::vector<Attack>& attacks) const {
    for (const Attack& attack : attacks) {
      EXPECT_EQ(check(attack.path),
                attack.expected.empty() ? forbidden(attack.path) : allowed(attack.expected))
          << attack.path;
    }
  }

  std::string root_;
  FsScope scope_;
  CallScope call_scope_;
};

TEST_F(FsScopeTest, NothingIsAllowedUntilSomethingIsAdmitted) {
  expect_attacks({{"Data/a.txt", ""}, {"Data", ""}, {"", ""}, {"Data/new.txt", ""}});
  EXPECT_EQ(check_page_path("/", scope_, call_scope_).error().message, "forbidden path: /");
  EXPECT_EQ(check_page_path("relative.txt", scope_, call_scope_).error().message,
            "forbidden path: relative.txt");
}

TEST_F(FsScopeTest, ARecursiveFolderAdmitsWhatLiesInItAndNothingThatLeadsOut) {
  ASSERT_TRUE(scope_.admit_folder(at("Data"), true).ok());
  const std::string deep(2000, 'x');
  std::string long_missing;
  for (int i = 0; i < 300; ++i) long_missing += "/d" + std::to_string(i);
  std::string long_climb;
  for (int i = 0; i < 300; ++i) long_climb += "/..";
  expect_attacks({
      {"Data", "Data"},
      {"Data/a.txt", "Data/a.txt"},
      {"Data/new.txt", "Data/new.txt"},
      {"Data/.env", "Data/.env"},
      {"Data/sub/x.txt", "Data/sub/x.txt"},
      {"Data/new/deeper/file.txt", "Data/new/deeper/file.txt"},
      {"Data/./sub/../a.txt", "Data/a.txt"},
      // Traversal: by existing names it lands outside, by missing names it is refused.
      {"Data/../Secret/s.txt", ""},
      {"Data/sub/../../Secret/s.txt", ""},
      {"Data/new/../../Secret/s.txt", ""},
      {"Data/new/../a.txt", ""},
      {"Data" + long_climb + root_ + "/Secret/s.txt", ""},
      // Links are judged by their targets, relative ones from the link's folder.
      {"Data/out", ""},
      {"Data/in", "Data/a.txt"},
      {"Data/outdir/s.txt", ""},
      {"Data/outdir/new.txt", ""},
      {"Data/outdir/../Data/a.txt", "Data/a.txt"},  // Secret/.. is the root: back in Data
      {"Data/dangling", ""},
      {"Data/dangling_in", "Data/new_in.txt"},
      {"Data/loop", ""},
      {"Linked/sub/x.txt", "Data/sub/x.txt"},
      // Letter case counts on Linux.
      {"DATA/a.txt", ""},
      {"data/a.txt", ""},
      // A name below a file, a name too long for the system.
      {"Data/a.txt/x", ""},
      {"Data/" + deep, ""},
      {"Data" + long_missing, "Data" + long_missing},
      {"Secret/s.txt", ""},
      {"Data2", ""},
  });
}

TEST_F(FsScopeTest, AFolderAdmitsItsDirectChildrenOnlyAndAFileOnlyItself) {
  ASSERT_TRUE(scope_.admit_folder(at("Data"), false).ok());
  expect_attacks({
      {"Data", "Data"},
      {"Data/new.txt", "Data/new.txt"},
      {"Data/.env", "Data/.env"},
      {"Data/sub", "Data/sub"},
      {"Data/sub/x.txt", ""},
      {"Data/outdir", ""},  // a child by name, a link to Secret in fact
  });
  FsScope files;
  ASSERT_TRUE(files.admit_file(at("Secret/s.txt")).ok());
  // A save dialog's pick does not exist yet; it stays admitted once it does.
  ASSERT_TRUE(files.admit_file(at("Secret/new.txt")).ok());
  const auto test = [&](const std::string& below) {
    const auto got = check_page_path(page(at(below)), files, call_scope_);
    return got ? got->string() : got.error().message;
  };
  EXPECT_EQ(test("Secret/s.txt"), at("Secret/s.txt"));
  EXPECT_EQ(test("Data/out"), at("Secret/s.txt"));  // the link leads to the admitted file
  EXPECT_EQ(test("Secret/new.txt"), at("Secret/new.txt"));
  std::ofstream(at("Secret/new.txt")) << "now it exists";
  EXPECT_EQ(test("Secret/new.txt"), at("Secret/new.txt"));
  EXPECT_EQ(test("Secret/S.TXT"), "forbidden path: " + page(at("Secret/S.TXT")));
  EXPECT_EQ(test("Secret"), "forbidden path: " + page(at("Secret")));
  EXPECT_EQ(test("Secret/other.txt"), "forbidden path: " + page(at("Secret/other.txt")));
}

TEST_F(FsScopeTest, AdmittedNamesAreLiteralAndRecordedWhereTheyReallyLie) {
  // "w[x]*" as a pattern would match "wxyz"; escaped it matches only itself.
  ASSERT_TRUE(scope_.admit_folder(at("w[x]*"), false).ok());
  // Picked through a link: the real folder is admitted.
  ASSERT_TRUE(scope_.admit_file(at("Linked/sub/x.txt")).ok());
  expect_attacks({
      {"w[x]*/f", "w[x]*/f"},
      {"wxyz/f", ""},
      {"wxyz", ""},
      {"Data/sub/x.txt", "Data/sub/x.txt"},
      {"Linked/sub/x.txt", "Data/sub/x.txt"},
  });
  EXPECT_FALSE(scope_.admit_file(at("Data/new/../../Secret/s.txt")).ok());
  EXPECT_FALSE(scope_.admit_folder(std::string("/tmp\0/", 6), true).ok());
  expect_attacks({{"Secret/s.txt", ""}});
}

TEST_F(FsScopeTest, DropsAdmitFilesAsFilesAndEverythingElseRecursively) {
  ASSERT_TRUE(scope_.admit_dropped(at("Secret/s.txt")).ok());
  ASSERT_TRUE(scope_.admit_dropped(at("Data")).ok());
  ASSERT_TRUE(scope_.admit_dropped(at("Gone")).ok());  // attributes unreadable: a folder
  expect_attacks({
      {"Secret/s.txt", "Secret/s.txt"},
      {"Secret/t.txt", ""},
      {"Data/sub/x.txt", "Data/sub/x.txt"},
      {"Gone/later/file", "Gone/later/file"},
  });
}

TEST_F(FsScopeTest, TheBoundaryRefusesWindowsFormsBeforeAnyTest) {
  ASSERT_TRUE(scope_.admit_folder("/", true).ok());
  EXPECT_EQ(check_page_path(R"(C:\Data\a.txt)", scope_, call_scope_).error().message,
            R"(unsupported path on Linux: C:\Data\a.txt (drive letters do not exist here))");
  EXPECT_EQ(check_page_path(page(at("Data/a.txt")) + std::string("\0/../x", 6), scope_, call_scope_)
                .error()
                .message,
            "path contains a NUL character");
  // A file URL goes through check_path with its own text shown.
  const auto url = platform::native_path_from_file_url("file://" + at("Data/sub/%2E%2E/a.txt"));
  ASSERT_TRUE(url.ok()) << url.error().message;
  FsScope data;
  ASSERT_TRUE(data.admit_folder(at("Data"), true).ok());
  EXPECT_EQ(check_path(url.value(), "shown", data, call_scope_).value(), at("Data/a.txt"));
  const auto out = platform::native_path_from_file_url("file://" + at("Data/%2e%2e/Secret/s.txt"));
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(check_path(out.value(), "shown", data, call_scope_).error().message,
            "forbidden path: shown");
}

TEST_F(FsScopeTest, RelativePathsAreJudgedFromTheCurrentDirectory) {
  ASSERT_TRUE(scope_.admit_folder(at("Data"), true).ok());
  const stdfs::path before = stdfs::current_path();
  stdfs::current_path(at("Data"));
  const auto inside = check_page_path("sub\\x.txt", scope_, call_scope_);
  const auto outside = check_page_path("..\\Secret\\s.txt", scope_, call_scope_);
  stdfs::current_path(before);
  EXPECT_EQ(inside.value(), at("Data/sub/x.txt"));
  EXPECT_EQ(outside.error().message, R"(forbidden path: ..\Secret\s.txt)");
}

TEST_F(FsScopeTest, TestsRunSafelyWhileTheMainThreadAdmits) {
  ASSERT_TRUE(scope_.admit_file(at("Data/a.txt")).ok());
  const auto admitted = platform::canonical_path(at("Data/a.txt")).value();
  const auto other = platform::canonical_path(at("Data/.env")).value();
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (!done) {
        if (scope_.test(admitted) != ScopeVerdict::allowed) ++wrong;
        if (scope_.test(other) != ScopeVerdict::neither) ++wrong;
      }
    });
  }
  // Enough admissions to make the pattern list grow (and move) many times under the readers.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(scope_.admit_folder(at("Secret/f" + std::to_string(i)), i % 2 == 0).ok());
  }
  done = true;
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(wrong, 0);
}

// Scope entries of a call, with their path variables.
class FsScopeEntries : public FsScopeTest {
 protected:
  FsScopeEntries() {
    stdfs::create_directories(at("share/app/keep"));
    stdfs::create_symlink(at("share"), at("data-link"));
    folders_.folders = {
        {Folder::data, at("data-link")},  // the data folder is reached through a link
        {Folder::documents, at("docs")},
    };
  }

  std::string expand(const std::string& entry) {
    const auto got = expand_path_variables(entry, directories_);
    return got ? got.value() : "error: " + got.error().message;
  }

  fakes::FakeKnownFolders folders_;
  path::BaseDirectories directories_{folders_, "app"};
};

TEST_F(FsScopeEntries, PathVariablesExpandToBaseDirectories) {
  const std::string data = page(at("data-link"));
  EXPECT_EQ(expand("$APPDATA/**"), data + R"(\app\**)");
  EXPECT_EQ(expand(R"($APPDATA\*)"), data + R"(\app\*)");
  EXPECT_EQ(expand("$DATA"), data);
  EXPECT_EQ(expand("$DOCUMENT/a/../b"), page(at("docs")) + R"(\a\b)");
  EXPECT_EQ(expand("../x"), R"(..\x)");
  EXPECT_EQ(expand("$appdata/x"), R"($appdata\x)");
  EXPECT_EQ(expand("$LOG/*"), R"($LOG\*)");
  EXPECT_EQ(expand("x/$APPDATA"), R"(x\$APPDATA)");
  EXPECT_EQ(expand("/abs/$APPDATA"), R"(\abs\$APPDATA)");
  EXPECT_EQ(expand("$EXE/*"), "error: unknown path");
  EXPECT_EQ(expand(""), "");
}

TEST_F(FsScopeEntries, ACallScopeMatchesRealLocationsAndDenyEntriesWin) {
  const std::vector<std::string> allow = {"$APPDATA", "$APPDATA/**", "$EXE/**", "$LOG/**"};
  const std::vector<std::string> deny = {"$APPDATA/keep", "$APPDATA/keep/**", "C:/Windows/**"};
  auto built = build_call_scope(allow, deny, directories_);
  ASSERT_TRUE(built.ok()) << built.error().message;
  call_scope_ = std::move(built).value();
  expect_attacks({
      {"data-link/app/new.txt", "share/app/new.txt"},
      {"share/app/new/deeper", "share/app/new/deeper"},
      {"share/app", "share/app"},
      {"share/app/keep/x", ""},
      {"data-link/app/keep", ""},
      {"share/other", ""},
      {"share/app/../../Secret/s.txt", ""},
  });
  const std::vector<std::string> invalid = {"$APPDATA/a**"};
  EXPECT_FALSE(build_call_scope(invalid, {}, directories_).ok());
}

}  // namespace
}  // namespace orvel::sets::fs
