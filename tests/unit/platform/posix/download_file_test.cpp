/*
 * Tests how a download is staged and committed on POSIX. A suggested name becomes a plain file
 * name that leaves room for the suffixes added to it, and each download gets a private staging
 * folder. Committing places the staged file in the chosen folder under rules for replacing,
 * completeness, links and failure reasons. The fixture builds a fresh tree under the temporary
 * folder for each test and detaches any tmpfs it mounted. Tests needing two users fork a child
 * through as_user, and every commit test checks the outcome, the bytes, the names left and an
 * empty staging folder.
 */
#include "platform/posix/download_file.h"

#include <grp.h>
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
#include <vector>

#include "common/missing_tool.h"
#include "platform/posix/name_fitting.h"

namespace orvel::platform::posix {
namespace {

namespace fs = std::filesystem;
using Outcome = CommitResult::Outcome;

// Joins `times` copies of text; zero or fewer give an empty string.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Checks byte structure only: the lead byte sets the length (under 0x80 one, 0xF0 and up four,
// 0xE0 and up three, else two), and each later byte must be 10xxxxxx.
bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // A continuation byte, 0x80 to 0xBF, cannot start a character.
    if (lead >= 0x80 && lead < 0xC0) return false;
    // A character cut off at the end, such as a lone 0xC3, fails here.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(DownloadFileName, TheProposedNameIsAPlainFileNameThatFitsWithTheDownloadsAdditions) {
  // 300 + 4 bytes in; 235 a + ".pdf" makes exactly 239 bytes.
  const std::string long_ascii = repeated("a", 300) + ".pdf";
  // 117 × 2 + 4 = 238 bytes: a 118th é would make 240, over 239, and half a character is never
  // kept.
  const std::string long_accents = repeated("\u00e9", 150) + ".txt";         // 2 bytes each
  // Only the last extension ".gz" is kept: 39 pairs × 6 + 3 = 237 bytes, and one more 3-byte
  // character would make 240.
  const std::string long_cjk = repeated("\u4e0b\u8f7d", 60) + ".tar.gz";     // 3 bytes each
  // 1 + 58 × 4 + 4 = 237 bytes; a 59th emoji would make 241.
  const std::string long_emoji = "x" + repeated("\U0001F4C4", 70) + ".csv";  // 4 bytes each
  // Its 290-byte extension alone is longer than 239, so the cut keeps the first 239 bytes of the
  // whole name.
  const std::string long_extension = "report." + repeated("e", 290);
  struct Case {
    std::string suggested;
    std::string plain;
  };
  // Folder parts are dropped, leading dots stripped so no hidden name results, and an empty or
  // dot-only result becomes "download".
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
  // Beyond the exact name, every result must leave room for ".wkdownload" (11 bytes) within
  // kNameMax and stay valid UTF-8.
  for (const auto& [suggested, plain] : cases) {
    const std::string got = plain_file_name(suggested);
    EXPECT_EQ(got, plain) << suggested;
    EXPECT_LE(got.size() + std::string(".wkdownload").size(), kNameMax) << suggested;
    EXPECT_TRUE(valid_utf8(got)) << suggested;
  }
}

// 120 é are 240 bytes, and a 234-byte limit keeps 117 of them; ten 3-byte characters cut at 10
// bytes keep 3 (9 bytes), as byte 10 falls inside the fourth.
TEST(DownloadFileName, OneCutServesTheWholeFileWriteAndTheDownload) {
  // The whole-file write keeps the start of a name without extension (its temporary's prefix).
  EXPECT_EQ(fitted_name(repeated("\u00e9", 120), 234), repeated("\u00e9", 117));
  // A name already within the limit comes back unchanged.
  EXPECT_EQ(fitted_name("short.txt", 234), "short.txt");
  // A cut that lands inside a 3-byte character steps back to its start.
  EXPECT_EQ(fitted_name(repeated("\u4e0b", 10), 10), repeated("\u4e0b", 3));
}

// Reads every byte; a file that cannot be opened gives an empty string.
std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists entry names one level deep; the error_code form gives an empty set for a missing folder
// instead of throwing.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    out.insert(entry.path().filename().string());
  }
  return out;
}

// Renders a result as the strings the case tables compare, using only the file name of the path.
std::string outcome_text(const CommitResult& result) {
  switch (result.outcome) {
    case Outcome::placed:
      return "placed at " + result.path.filename().string();
    case Outcome::placed_elsewhere:
      return "placed elsewhere at " + result.path.filename().string();
    case Outcome::failed:
      return "failed";
  }
  // Reached only by an outcome outside the three enumerators.
  return "?";
}

// Runs `job` in a child process as the user `uid` of the group `gid` (no other groups), so
// without the superuser's rights; answers what it printed, or why it did not run.
std::string as_user(uid_t uid, gid_t gid, const std::function<std::string()>& job) {
  // The pipe carries the job's output from the child back to the parent.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  // Groups are cleared, then the group id set, then the user id last: once the user id is dropped
  // the process could no longer change its groups.
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      // _Exit runs no exit handlers or static destructors in the forked copy of the test program;
      // 2 means the rights could not be dropped.
      std::_Exit(2);
    }
    const std::string out = job();
    const ssize_t written = ::write(pipe_ends[1], out.data(), out.size());
    // 3 means a short write.
    std::_Exit(written == static_cast<ssize_t>(out.size()) ? 0 : 3);
  }
  ::close(pipe_ends[1]);
  std::string out;
  char buffer[4096];
  // Reads until end of file, which comes when the child's write end closes; the parent closed its
  // own write end above, without which read would wait for ever.
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A nonzero exit, including 2 and 3 from the child, or a signal gives a message instead of the
  // output, so the caller's comparison fails visibly.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child ended with " + std::to_string(status);
  return out;
}

// Each test gets a fresh tree named by the process id: the chosen folder, a folder where links
// lead, and a staging path.
class DownloadFileIn : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orvel-download-file-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id left.
    fs::remove_all(root_);
    fs::create_directories(folder_ = root_ / "folder");
    fs::create_directories(elsewhere_ = root_ / "elsewhere");
    // Not created here: stage_in is expected to make it, with mode 0700.
    staging_ = root_ / "staging";
  }
  void TearDown() override {
    // Mounts are detached before remove_all, which then meets only empty mount points; MNT_DETACH
    // lets the detach go through even while the mount is busy.
    for (const fs::path& mounted : mounted_) (void)::umount2(mounted.c_str(), MNT_DETACH);
    fs::remove_all(root_);
  }

  // A download of `content` as the engine leaves it in the staging folder.
  std::optional<DownloadFile> staged(const std::string& content, const fs::path& staging = {}) {
    // An empty staging argument means the fixture's own staging folder; tests running as another
    // user pass one inside a folder that user owns.
    auto file = DownloadFile::stage_in(staging.empty() ? staging_ : staging, "report.txt");
    // Content is written only after stage_in succeeds, at the temporary it chose.
    if (file) std::ofstream(file->temporary(), std::ios::binary) << content;
    return file;
  }

  // A small file system of its own at `path`, or why there is none.
  std::string mount_tmpfs(const fs::path& path, const char* size, unsigned long flags = 0) {
    fs::create_directories(path);
    // Needs the superuser; size goes as mount data, e.g. "size=64k", and MS_RDONLY makes the disk
    // read-only. On failure the returned text names what is missing.
    if (::mount("tmpfs", path.c_str(), "tmpfs", flags, size) != 0) {
      return "a tmpfs mount (the superuser)";
    }
    mounted_.push_back(path);
    return {};
  }

  fs::path root_;
  fs::path folder_;     // the folder the user chose
  fs::path elsewhere_;  // where links lead
  fs::path staging_;
  // Paths mounted by mount_tmpfs, detached in TearDown.
  std::vector<fs::path> mounted_;
};

TEST_F(DownloadFileIn, StagingIsAPrivateFolderOfItsOwnThatGoesWithTheFile) {
  {
    // Folder parts and the leading dot are expected to go, leaving "report.txt".
    auto file = DownloadFile::stage_in(staging_, "../.report.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->temporary().filename(), "report.txt");
    const fs::path folder = file->temporary().parent_path();
    EXPECT_EQ(folder.parent_path(), staging_);
    // lstat, so a link in place of either folder fails S_ISDIR; both must be 0700 and owned by the
    // effective user.
    for (const fs::path& made : {staging_, folder}) {
      struct stat status {};
      ASSERT_EQ(::lstat(made.c_str(), &status), 0);
      EXPECT_TRUE(S_ISDIR(status.st_mode)) << made;
      EXPECT_EQ(status.st_mode & 0777, 0700u) << made;
      EXPECT_EQ(status.st_uid, ::geteuid()) << made;
    }
    EXPECT_FALSE(fs::exists(file->temporary())) << "the engine makes its file itself";
    auto second = DownloadFile::stage_in(staging_, "report.txt");
    ASSERT_TRUE(second);
    EXPECT_NE(second->temporary().parent_path(), folder) << "each download has its own folder";
    // What the engine leaves of its own (its partial file) goes too.
    std::ofstream(file->temporary().string() + ".wkdownload") << "partial";
    fs::create_directory(folder / "more");
    DownloadFile moved = std::move(*file);
    file.reset();
    // A moved-from object must leave the folder to the one it moved into.
    EXPECT_TRUE(fs::exists(folder)) << "a moved-from file removed the staging folder";
  }
  // When moved and second go out of scope at the block's end, both per-download folders must be
  // gone.
  EXPECT_TRUE(names_in(staging_).empty());
}

TEST_F(DownloadFileIn, AFileIsReplacedOnlyWhenTheUserAgreedAndTheDownloadIsWhole) {
  enum class There { nothing, file, dangling_link, link_to_file, folder };
  struct Case {
    const char* label;
    There there;  // at the chosen name when the download ends
    bool replace;
    Completeness completeness;
    std::string outcome;
  };
  // Going by the cases, a cut download always fails; an unknown completeness never replaces what
  // is there but lands beside it as " (1)"; without the user's agreement an existing name fails; a
  // folder at the name fails even with agreement.
  const Case cases[] = {
      {"a new name", There::nothing, false, Completeness::whole, "placed at report.txt"},
      {"a new name, no telling a cut", There::nothing, false, Completeness::unknown,
       "placed at report.txt"},
      {"a replaced file removed meanwhile", There::nothing, true, Completeness::unknown,
       "placed at report.txt"},
      {"a cut at a new name", There::nothing, false, Completeness::cut, "failed"},
      {"an agreed replacement", There::file, true, Completeness::whole, "placed at report.txt"},
      {"an agreed replacement, no telling a cut", There::file, true, Completeness::unknown,
       "placed elsewhere at report (1).txt"},
      {"an agreed replacement, cut", There::file, true, Completeness::cut, "failed"},
      {"a file that appeared during the download", There::file, false, Completeness::whole,
       "failed"},
      {"a dangling link the user agreed to replace", There::dangling_link, true,
       Completeness::whole, "placed at report.txt"},
      {"a dangling link that appeared", There::dangling_link, false, Completeness::whole, "failed"},
      {"a link to a file the user agreed to replace", There::link_to_file, true,
       Completeness::whole, "placed at report.txt"},
      {"a link to a file, no telling a cut", There::link_to_file, true, Completeness::unknown,
       "placed elsewhere at report (1).txt"},
      {"a folder of that name", There::folder, true, Completeness::whole, "failed"},
  };
  const fs::path chosen = folder_ / "report.txt";
  const fs::path target = elsewhere_ / "target.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from empty folders and a fresh staged "DOWNLOADED".
    fs::remove_all(folder_);
    fs::remove_all(elsewhere_);
    fs::create_directories(folder_);
    fs::create_directories(elsewhere_);
    auto file = staged("DOWNLOADED");
    ASSERT_TRUE(file);
    if (c.there == There::file) std::ofstream(chosen) << "ORIGINAL";
    if (c.there == There::link_to_file) std::ofstream(target) << "TARGET";
    if (c.there == There::dangling_link || c.there == There::link_to_file) {
      // The link leads to target, which exists only in the link_to_file case.
      fs::create_symlink(target, chosen);
    }
    if (c.there == There::folder) fs::create_directory(chosen);

    const CommitResult result = file->commit(chosen, c.replace, c.completeness);
    EXPECT_EQ(outcome_text(result), c.outcome) << result.reason;
    // Only a plain placement comes without a reason; placed_elsewhere carries one too.
    EXPECT_EQ(result.reason.empty(), result.outcome == Outcome::placed) << result.reason;
    EXPECT_TRUE(names_in(staging_).empty()) << "the staging folder was left";
    if (result.outcome != Outcome::failed) {
      EXPECT_EQ(result.path.parent_path(), folder_);
      // What lies at the placed name must be a regular file, not the link that was there.
      EXPECT_FALSE(fs::is_symlink(result.path));
      EXPECT_EQ(content_of(result.path), "DOWNLOADED");
    }
    // What was there before, or what a link there led to, is as it was unless replaced.
    const bool replaced = result.outcome == Outcome::placed && c.there != There::nothing;
    if (c.there == There::file && !replaced) {
      EXPECT_EQ(content_of(chosen), "ORIGINAL");
    }
    if (c.there == There::link_to_file) {
      EXPECT_EQ(content_of(target), "TARGET");
    }
    if (c.there == There::dangling_link) {
      // The dangling link's target must not have been made by writing through the link.
      EXPECT_FALSE(fs::exists(target)) << "written through";
    }
    if ((c.there == There::dangling_link || c.there == There::link_to_file) && !replaced) {
      EXPECT_TRUE(fs::is_symlink(chosen));
    }
    std::set<std::string> expected;
    // The chosen name stays if something was there or the download went there; any other name
    // would be something the download left.
    if (c.there != There::nothing || result.outcome == Outcome::placed)
      expected.insert("report.txt");
    if (result.outcome == Outcome::placed_elsewhere) expected.insert(result.path.filename());
    EXPECT_EQ(names_in(folder_), expected) << "something of the download's own was left";
  }
}

// Names (1) to (3) are taken by a link, a dangling link and a file; links, dangling ones too, must
// count as taken, so the download lands at (4).
TEST_F(DownloadFileIn, AFreeNameBesideSkipsEveryTakenNameLinksIncluded) {
  std::ofstream(folder_ / "report.txt") << "ORIGINAL";
  std::ofstream(elsewhere_ / "target.txt") << "TARGET";
  fs::create_symlink(elsewhere_ / "target.txt", folder_ / "report (1).txt");
  fs::create_symlink(elsewhere_ / "missing.txt", folder_ / "report (2).txt");
  std::ofstream(folder_ / "report (3).txt") << "THIRD";
  auto file = staged("DOWNLOADED");
  ASSERT_TRUE(file);
  // Replacing is agreed, but an unknown completeness keeps the existing file.
  const CommitResult result = file->commit(folder_ / "report.txt", true, Completeness::unknown);
  EXPECT_EQ(outcome_text(result), "placed elsewhere at report (4).txt");
  EXPECT_NE(result.reason.find("may be incomplete"), std::string::npos) << result.reason;
  EXPECT_EQ(content_of(folder_ / "report (4).txt"), "DOWNLOADED");
  EXPECT_EQ(content_of(elsewhere_ / "target.txt"), "TARGET");
  EXPECT_FALSE(fs::exists(elsewhere_ / "missing.txt"));
  EXPECT_EQ(content_of(folder_ / "report (3).txt"), "THIRD");
  EXPECT_EQ(names_in(folder_),
            (std::set<std::string>{"report.txt", "report (1).txt", "report (2).txt",
                                   "report (3).txt", "report (4).txt"}));
}

// Another member of the group of a group-writable folder without the sticky bit can put a link at
// any name in it. Every name the download writes there is one it makes fresh or renames onto, so
// the bytes never go where a link leads. Run as an ordinary user.
TEST_F(DownloadFileIn, LinksPlantedInASharedFolderReceiveNothing) {
  // Needs an effective user id of 0, to chown files and switch users.
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to act as two users)");
  constexpr uid_t kUser = 4243;
  constexpr gid_t kGroup = 4243;
  const fs::path shared = root_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), 0, kGroup), 0);
  // The folder is root's, group kGroup, mode 0770; root_ is opened to 0755 so the user can reach
  // into it.
  ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);  // group-writable, not sticky
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  const fs::path cache = root_ / "cache";
  fs::create_directory(cache);
  ASSERT_EQ(::chown(cache.c_str(), kUser, kGroup), 0);
  // The user's own cache, mode 0700, holds the staging folder made in the child.
  ASSERT_EQ(::chmod(cache.c_str(), 0700), 0);
  // The user's own files, which a link planted by the other member leads to.
  const fs::path secret = elsewhere_ / "secret";
  std::ofstream(secret) << "SECRET";
  ASSERT_EQ(::chown(secret.c_str(), kUser, kGroup), 0);
  // Owned by the user, mode 0600, so the user's process could write through a link to it if the
  // commit followed links.
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const fs::path missing = elsewhere_ / "missing";  // a dangling link's target
  // 0777 lets a write through the dangling link succeed if tried, which would make missing appear.
  ASSERT_EQ(::chmod(elsewhere_.c_str(), 0777), 0);

  struct Case {
    const char* label;
    bool replace;
    Completeness completeness;
    std::string outcome;
  };
  // With replace the link at the chosen name gives way to a regular file; with unknown
  // completeness all links stay and (3) is the first free name; with neither the commit fails.
  const Case cases[] = {
      {"the link at the chosen name replaced", true, Completeness::whole, "placed at report.txt"},
      {"the links at the chosen and the free names kept", true, Completeness::unknown,
       "placed elsewhere at report (3).txt"},
      {"nothing replaced", false, Completeness::whole, "failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Links made here as root are the ones the other group member would have planted.
    for (const auto& entry : fs::directory_iterator(shared)) fs::remove_all(entry.path());
    fs::create_symlink(secret, shared / "report.txt");
    fs::create_symlink(secret, shared / "report (1).txt");
    fs::create_symlink(missing, shared / "report (2).txt");
    // Staging and commit run in the child as kUser, with an ordinary user's rights.
    const std::string answer = as_user(kUser, kGroup, [&] {
      auto file = staged("DOWNLOADED", cache / "orvel-downloads");
      if (!file) return std::string("no staging");
      return outcome_text(file->commit(shared / "report.txt", c.replace, c.completeness));
    });
    EXPECT_EQ(answer, c.outcome);
    EXPECT_EQ(content_of(secret), "SECRET") << "written through a link";
    EXPECT_FALSE(fs::exists(missing)) << "made through a dangling link";
    std::set<std::string> expected{"report.txt", "report (1).txt", "report (2).txt"};
    // Only the unknown case adds a name beside the links.
    if (c.completeness == Completeness::unknown) expected.insert("report (3).txt");
    EXPECT_EQ(names_in(shared), expected);
    EXPECT_TRUE(names_in(cache / "orvel-downloads").empty());
    if (answer.starts_with("placed")) {
      // The placed name is taken back out of outcome_text, after " at ".
      const fs::path placed = shared / answer.substr(answer.find(" at ") + 4);
      struct stat status {};
      // lstat, so a link left at that name fails S_ISREG; owner kUser shows the user's process
      // made it.
      ASSERT_EQ(::lstat(placed.c_str(), &status), 0);
      EXPECT_TRUE(S_ISREG(status.st_mode));
      EXPECT_EQ(status.st_uid, kUser);
      EXPECT_EQ(content_of(placed), "DOWNLOADED");
    }
  }
}

// Each way a commit fails answers a reason the user reads and leaves nothing of the download's.
TEST_F(DownloadFileIn, AFailedCommitSaysWhyAndLeavesNothing) {
  // Needs an effective user id of 0 to mount tmpfs and switch users.
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to mount a full disk, act as a user)");
  const fs::path full = root_ / "full";
  // A 64 KiB disk: the full-disk case stages 1 << 20 = 1,048,576 bytes on the fixture's file
  // system, then commits onto it.
  if (const std::string why = mount_tmpfs(full, "size=64k"); !why.empty()) {
    ORVEL_MISSING_TOOL(why);
  }
  const fs::path read_only = root_ / "read-only";
  // Mounted read-only from the start, so nothing can be made in it.
  if (const std::string why = mount_tmpfs(read_only, "size=64k", MS_RDONLY); !why.empty()) {
    ORVEL_MISSING_TOOL(why);
  }
  constexpr uid_t kUser = 4244;
  const fs::path cache = root_ / "cache";
  fs::create_directory(cache);
  // The user's cache, group id also 4244, holds the staging made in the child.
  ASSERT_EQ(::chown(cache.c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  const fs::path not_writable = root_ / "not-writable";  // the superuser's, 0755
  // Made by root, so the user cannot write it.
  fs::create_directory(not_writable);

  // A folder the user cannot write, as that user.
  const std::string refused = as_user(kUser, kUser, [&] {
    auto file = staged("DOWNLOADED", cache / "orvel-downloads");
    if (!file) return std::string("no staging");
    const CommitResult result =
        file->commit(not_writable / "report.txt", false, Completeness::whole);
    // Outcome and reason travel as one string, the only thing the child sends back.
    return outcome_text(result) + ": " + result.reason;
  });
  // The reason names the folder between curly quotes.
  EXPECT_EQ(refused, "failed: You have no permission to save files in the folder \u201c" +
                         not_writable.string() + "\u201d.");
  EXPECT_TRUE(names_in(not_writable).empty());
  EXPECT_TRUE(names_in(cache / "orvel-downloads").empty());

  struct Case {
    const char* label;
    fs::path chosen;
    std::string content;  // none: the engine wrote no file
    std::string reason;
  };
  const Case cases[] = {
      {"a full disk", full / "report.txt", std::string(1 << 20, 'x'),
       "There is not enough space on the disk of the folder \u201c" + full.string() +
           "\u201d for the file."},
      {"a read-only disk", read_only / "report.txt", "DOWNLOADED",
       "The folder \u201c" + read_only.string() + "\u201d is on a disk that is read-only."},
      {"a folder that has gone", root_ / "gone" / "report.txt", "DOWNLOADED",
       "The folder \u201c" + (root_ / "gone").string() + "\u201d no longer exists."},
      {"no file from the engine", folder_ / "report.txt", "", "The download left no file to save."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto file = DownloadFile::stage_in(staging_, "report.txt");
    ASSERT_TRUE(file);
    // An empty content string leaves no file at the temporary, the no-file case.
    if (!c.content.empty()) std::ofstream(file->temporary(), std::ios::binary) << c.content;
    const CommitResult result = file->commit(c.chosen, false, Completeness::whole);
    EXPECT_EQ(outcome_text(result), "failed");
    EXPECT_EQ(result.reason, c.reason);
    // The chosen folder must hold no partial or temporary file; for the gone folder names_in gives
    // an empty set.
    EXPECT_TRUE(names_in(c.chosen.parent_path()).empty()) << "the download's own was left";
    EXPECT_TRUE(names_in(staging_).empty());
    // Committing the same object again must also fail, placing nothing.
    EXPECT_EQ(outcome_text(file->commit(c.chosen, false, Completeness::whole)), "failed")
        << "a second commit";
  }
}

// The staging folder (the user's cache) and the chosen folder may be on two file systems: the
// file is copied into the private folder beside, then renamed into place.
TEST_F(DownloadFileIn, ADownloadMovesAcrossFileSystems) {
  const fs::path other = root_ / "other";
  // 8 MiB holds the 3 MiB content.
  if (const std::string why = mount_tmpfs(other, "size=8m"); !why.empty()) {
    ORVEL_MISSING_TOOL(why);
  }
  std::string content;
  // Numbers joined by commas until at least 3 MiB, so the content varies along its length and a
  // dropped or repeated piece would not match.
  for (int i = 0; content.size() < 3 * 1024 * 1024; ++i) content += std::to_string(i) + ",";
  auto file = staged(content);
  ASSERT_TRUE(file);
  std::ofstream(other / "report.txt") << "ORIGINAL";
  // An existing file is replaced across the two file systems.
  const CommitResult result = file->commit(other / "report.txt", true, Completeness::whole);
  EXPECT_EQ(outcome_text(result), "placed at report.txt") << result.reason;
  // Compared with == inside EXPECT_TRUE, so a mismatch prints no 3 MiB strings.
  EXPECT_TRUE(content_of(other / "report.txt") == content);
  struct stat status {};
  ASSERT_EQ(::stat((other / "report.txt").c_str(), &status), 0);
  // umask can only be read by setting it, so it is restored at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The placed file gets 0666 less the umask, e.g. 0644 under umask 022.
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "the mode a new file gets";
  // Only report.txt remains: nothing copied in beside it stays.
  EXPECT_EQ(names_in(other), std::set<std::string>{"report.txt"});
  EXPECT_TRUE(names_in(staging_).empty());
}

}  // namespace
}  // namespace orvel::platform::posix
