/*
 * Tests how a download reaches disk. plain_file_name reduces a suggested name to a bare file name.
 * DownloadFile::reserve makes a hidden temporary beside the chosen path, which commit moves into
 * place and which goes away when the object is dropped unfinished. The fixture gives each run its
 * own folder, and names() lists it so each test can check that no temporary is left behind.
 */
#include "platform/gtk/download_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace orvel::platform::gtk {
namespace {

namespace fs = std::filesystem;

TEST(DownloadFile, TheProposedNameIsAPlainFileName) {
  // Folder parts and leading dots are dropped: "../../.config/autostart/evil.desktop" keeps only
  // "evil.desktop" and ".bashrc" becomes "bashrc". A name that reduces to nothing becomes
  // "download".
  const std::pair<std::string_view, std::string_view> cases[] = {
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
  };
  for (const auto& [suggested, plain] : cases)
    EXPECT_EQ(plain_file_name(suggested), plain) << suggested;
}

class DownloadFileIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs apart, and TearDown removes the folder whatever a
    // test left in it.
    folder_ = fs::temp_directory_path() / ("orvel-download-file-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_)) out.insert(entry.path().filename());
    return out;
  }
  static std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path folder_;
};

TEST_F(DownloadFileIn, ACompleteFileReplacesOnlyWhatTheUserAgreedToReplace) {
  struct Case {
    const char* label;
    bool existing;  // a file of the chosen name is there when the download ends
    bool replace;   // the user agreed to replace it
    bool moved;
  };
  // Commit replaces an existing file only when reserve was told replacement was agreed. A file
  // that appeared after reserving, without that agreement, makes commit return false and stays as
  // it was.
  const Case cases[] = {
      {"new name", false, false, true},
      {"agreed replacement", true, true, true},
      {"a file that appeared meanwhile", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path chosen = folder_ / "report.txt";
    // Each case starts with the chosen name absent, whatever the case before it left.
    fs::remove(chosen);
    auto file = DownloadFile::reserve(chosen, c.replace);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->temporary().parent_path(), folder_);
    EXPECT_TRUE(file->temporary().filename().string().starts_with(".report.txt."));
    EXPECT_FALSE(fs::exists(chosen)) << "the chosen path is left alone until the end";
    if (c.existing) std::ofstream(chosen) << "ORIGINAL";
    std::ofstream(file->temporary()) << "downloaded";
    EXPECT_EQ(file->commit(), c.moved);
    // Dropping the file must leave only report.txt, so after a refused commit the temporary goes
    // too.
    file.reset();
    EXPECT_EQ(content(chosen), c.moved ? "downloaded" : "ORIGINAL");
    EXPECT_EQ(names(), std::set<std::string>{"report.txt"}) << "the temporary was left";
  }
}

TEST_F(DownloadFileIn, TheTemporaryGoesWithAnUnfinishedDownloadAndTakesTheModeOfANewFile) {
  const fs::path chosen = folder_ / "report.txt";
  std::ofstream(chosen) << "ORIGINAL";
  {
    auto file = DownloadFile::reserve(chosen, true);
    ASSERT_TRUE(file);
    struct stat made {};
    ASSERT_EQ(::stat(file->temporary().c_str(), &made), 0);
    // umask can only be read by setting it, so it is set to 0 and restored at once. The
    // temporary's bits must equal a new file's 0666 less the mask, e.g. 0644 under a 022 mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);
    // The original and the temporary; leaving the scope without commit removes the temporary and
    // keeps the original.
    EXPECT_EQ(names().size(), 2u);
  }
  EXPECT_EQ(names(), std::set<std::string>{"report.txt"});
  EXPECT_EQ(content(chosen), "ORIGINAL");
}

TEST_F(DownloadFileIn, AFolderThatTakesNoNewFileTakesNoDownload) {
  // reserve fails when the parent folder does not exist, and creates nothing.
  EXPECT_FALSE(DownloadFile::reserve(folder_ / "gone" / "report.txt", false));
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace orvel::platform::gtk
