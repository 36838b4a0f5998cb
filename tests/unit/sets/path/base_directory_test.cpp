/*
 * Tests BaseDirectories, which maps "$NAME" variables to BaseDirectory numbers 1 to 23 and
 * resolves each to folder text using backslashes, with application folders under the app
 * identifier. every_folder gives each known folder a distinct fake place, so a row that uses the
 * wrong folder shows up. A folder that is missing, relative, contains a backslash or is not UTF-8
 * resolves to "unknown path". The Linux fixture saves and clears the XDG-related environment
 * variables and points HOME and XDG_CONFIG_HOME into a temporary folder. It then checks how
 * system_known_folders reads them together with user-dirs.dirs.
 */
#include "sets/path/base_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_known_folders.h"

namespace orvel::sets::path {
namespace {

using platform::Folder;

// Every folder role at a place of its own, so that a row that takes the wrong folder shows.
fakes::FakeKnownFolders every_folder() {
  // Every Folder value gets its own path under /f.
  fakes::FakeKnownFolders folders;
  folders.folders = {
      {Folder::audio, "/f/audio"},         {Folder::cache, "/f/cache"},
      {Folder::config, "/f/config"},       {Folder::data, "/f/data"},
      {Folder::local_data, "/f/local"},    {Folder::desktop, "/f/desktop"},
      {Folder::documents, "/f/documents"}, {Folder::downloads, "/f/downloads"},
      {Folder::executables, "/f/bin"},     {Folder::fonts, "/f/fonts"},
      {Folder::home, "/f/home"},           {Folder::pictures, "/f/pictures"},
      {Folder::public_share, "/f/public"}, {Folder::runtime, "/f/runtime"},
      {Folder::temp, "/f/temp"},           {Folder::templates, "/f/templates"},
      {Folder::videos, "/f/videos"},       {Folder::executable_dir, "/f/exe-dir"},
  };
  return folders;
}

// Row i must map to number i + 1, so $AUDIO is 1 and $TEMPLATE is 23, matching the parse test
// below.
TEST(BaseDirectories, EachNumberNamesItsFolderAndVariable) {
  const auto folders = every_folder();
  const BaseDirectories directories(folders, "fr.orvel.dashboard");
  struct Row {
    const char* variable;
    const char* directory;
  };
  // The base-directory table on Linux: 3/4, 13/14 and 2/5, 15/16 differ where XDG keeps config,
  // data and cache apart; 19, 20 and 22 exist here.
  const std::vector<Row> rows = {
      {"$AUDIO", R"(\f\audio)"},
      {"$CACHE", R"(\f\cache)"},
      {"$CONFIG", R"(\f\config)"},
      {"$DATA", R"(\f\data)"},
      {"$LOCALDATA", R"(\f\local)"},
      {"$DOCUMENT", R"(\f\documents)"},
      {"$DOWNLOAD", R"(\f\downloads)"},
      {"$PICTURE", R"(\f\pictures)"},
      {"$PUBLIC", R"(\f\public)"},
      {"$VIDEO", R"(\f\videos)"},
      {"$RESOURCE", R"(\f\exe-dir)"},
      {"$TEMP", R"(\f\temp)"},
      {"$APPCONFIG", R"(\f\config\fr.orvel.dashboard)"},
      {"$APPDATA", R"(\f\data\fr.orvel.dashboard)"},
      {"$APPLOCALDATA", R"(\f\local\fr.orvel.dashboard)"},
      {"$APPCACHE", R"(\f\cache\fr.orvel.dashboard)"},
      {"$APPLOG", R"(\f\local\fr.orvel.dashboard\logs)"},
      {"$DESKTOP", R"(\f\desktop)"},
      {"$EXE", R"(\f\bin)"},
      {"$FONT", R"(\f\fonts)"},
      {"$HOME", R"(\f\home)"},
      {"$RUNTIME", R"(\f\runtime)"},
      {"$TEMPLATE", R"(\f\templates)"},
  };
  // Having as many rows as kBaseDirectories has entries makes the loop cover every base directory.
  ASSERT_EQ(rows.size(), kBaseDirectories.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto directory = base_directory_of_variable(rows[i].variable);
    ASSERT_TRUE(directory.has_value()) << rows[i].variable;
    EXPECT_EQ(static_cast<std::size_t>(*directory), i + 1) << rows[i].variable;
    // The resolved text replaces "/" with "\"; app folders add the identifier, and $APPLOG adds
    // "logs" under the app's local data folder.
    const auto resolved = directories.directory(*directory);
    ASSERT_TRUE(resolved.ok()) << rows[i].variable << ": " << resolved.error().message;
    EXPECT_EQ(resolved.value(), rows[i].directory) << rows[i].variable;
  }
  // Only an exact match counts: case, the leading "$" and no trailing space all matter, and "$LOG"
  // is not a variable.
  for (const char* not_a_variable : {"$appdata", "$LOG", "APPDATA", "$APPDATA ", ""}) {
    EXPECT_FALSE(base_directory_of_variable(not_a_variable).has_value()) << not_a_variable;
  }
}

TEST(BaseDirectories, AFolderThePageCannotNameIsAnUnknownPath) {
  auto folders = every_folder();
  folders.folders.erase(Folder::runtime);                   // the system has none
  folders.folders[Folder::home] = "relative/home";          // not absolute
  folders.folders[Folder::desktop] = "/f/back\\slash";      // "\" would split it for the page
  folders.folders[Folder::documents] = "/f/not-utf8-\xff";  // the page gets JSON text
  const BaseDirectories directories(folders, "fr.orvel.dashboard");
  for (const BaseDirectory directory : {BaseDirectory::runtime, BaseDirectory::home,
                                        BaseDirectory::desktop, BaseDirectory::document}) {
    // Each of these folders resolves to "unknown path" rather than to text that the page would
    // read differently.
    const auto resolved = directories.resolve(directory, "x");
    ASSERT_FALSE(resolved.ok()) << resolved.value();
    EXPECT_EQ(resolved.error().message, "unknown path");
  }
}

TEST(BaseDirectories, ParsesTheNumberThePageSends) {
  // The JSON number is read as an unsigned 16-bit value; null and booleans are refused.
  EXPECT_EQ(parse_base_directory(1).value(), BaseDirectory::audio);
  EXPECT_EQ(parse_base_directory(23).value(), BaseDirectory::template_folder);
  EXPECT_EQ(parse_base_directory(nlohmann::json::parse("11")).value(), BaseDirectory::resource);
  EXPECT_FALSE(parse_base_directory(nullptr).ok());
  EXPECT_EQ(parse_base_directory(true).error().message,
            "invalid type: boolean `true`, expected u16");
}

// The Linux seam, driven through its environment and settings file.
class BaseDirectoriesOnLinux : public ::testing::Test {
 protected:
  // Each variable in kVariables is saved, then unset, so the host's settings cannot leak in; HOME
  // and XDG_CONFIG_HOME then point into the temporary root.
  BaseDirectoriesOnLinux() {
    char pattern[] = "/tmp/orvel-xdg-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* name : kVariables) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
    std::filesystem::create_directories(root_ / "config");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  // A variable that was unset before the test is unset again rather than set to empty.
  ~BaseDirectoriesOnLinux() override {
    for (const char* name : kVariables) {
      const auto found = saved_.find(name);
      if (found == saved_.end()) {
        unsetenv(name);
      } else {
        setenv(name, found->second.c_str(), 1);
      }
    }
    std::filesystem::remove_all(root_);
  }

  // The settings file goes in the folder that XDG_CONFIG_HOME names.
  void write_user_dirs(const std::string& text) {
    std::ofstream(root_ / "config" / "user-dirs.dirs") << text;
  }
  std::optional<std::filesystem::path> folder(Folder folder) {
    // Environment changes made during a test show in later calls, as the runtime and temp checks
    // that follow setenv and unsetenv show.
    return platform::system_known_folders().folder(folder);
  }

  static constexpr const char* kVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
  std::filesystem::path root_;
  std::map<std::string, std::string> saved_;
};

TEST_F(BaseDirectoriesOnLinux, ReadsTheXdgFoldersAndTheUserDirectories) {
  const auto home = root_ / "home";
  // Quoted values starting with $HOME or "/" are used and escaped quotes are unescaped; the
  // unquoted and relative lines fall back to default names.
  write_user_dirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
      "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
      "XDG_MUSIC_DIR=$HOME/unquoted\n"
      "XDG_PICTURES_DIR=\"relative/pictures\"\n"
      "XDG_VIDEOS_DIR=\"$HOME/My \\\"Videos\\\"\"\n"
      "XDG_PUBLICSHARE_DIR=\"$HOME\"\n");
  // A relative XDG_DATA_HOME is ignored, while the absolute XDG_CACHE_HOME and TMPDIR are used as
  // given.
  setenv("XDG_DATA_HOME", "not/absolute", 1);
  setenv("XDG_CACHE_HOME", "/var/cache/u", 1);
  setenv("TMPDIR", "/scratch", 1);

  EXPECT_EQ(folder(Folder::desktop), home / "Bureau");
  EXPECT_EQ(folder(Folder::documents), std::filesystem::path("/srv/docs"));
  EXPECT_EQ(folder(Folder::videos), home / "My \"Videos\"");
  EXPECT_EQ(folder(Folder::public_share), home);
  // Forms xdg-user-dirs does not write, and absent keys, give the default names.
  EXPECT_EQ(folder(Folder::audio), home / "Music");
  EXPECT_EQ(folder(Folder::pictures), home / "Pictures");
  EXPECT_EQ(folder(Folder::downloads), home / "Downloads");
  EXPECT_EQ(folder(Folder::templates), home / "Templates");
  // A relative XDG variable counts as unset.
  EXPECT_EQ(folder(Folder::data), home / ".local/share");
  EXPECT_EQ(folder(Folder::local_data), home / ".local/share");
  EXPECT_EQ(platform::system_known_folders().local_data(), (home / ".local/share").string());
  EXPECT_EQ(folder(Folder::fonts), home / ".local/share/fonts");
  EXPECT_EQ(folder(Folder::cache), std::filesystem::path("/var/cache/u"));
  EXPECT_EQ(folder(Folder::config), root_ / "config");
  EXPECT_EQ(folder(Folder::executables), home / ".local/bin");
  EXPECT_EQ(folder(Folder::home), home);
  EXPECT_EQ(folder(Folder::temp), std::filesystem::path("/scratch"));
  // Without XDG_RUNTIME_DIR there is no runtime folder.
  EXPECT_EQ(folder(Folder::runtime), std::nullopt);
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(folder(Folder::runtime), std::filesystem::path("/run/user/1000"));
  unsetenv("TMPDIR");
  // Once TMPDIR is unset, the temp folder falls back to /tmp.
  EXPECT_EQ(folder(Folder::temp), std::filesystem::path("/tmp"));

  // The executable's folder is where the test binary itself lies.
  const auto executable_dir = folder(Folder::executable_dir);
  ASSERT_TRUE(executable_dir.has_value());
  EXPECT_TRUE(std::filesystem::exists(*executable_dir / "orvel_unit_tests"));

  // The application's folders as the page sees them.
  const BaseDirectories directories(platform::system_known_folders(), "fr.orvel.dashboard");
  std::string home_text = home.string();
  for (char& c : home_text) c = c == '/' ? '\\' : c;
  EXPECT_EQ(directories.directory(BaseDirectory::app_data).value(),
            home_text + R"(\.local\share\fr.orvel.dashboard)");
  EXPECT_EQ(directories.directory(BaseDirectory::app_log).value(),
            home_text + R"(\.local\share\fr.orvel.dashboard\logs)");
}

}  // namespace
}  // namespace orvel::sets::path
