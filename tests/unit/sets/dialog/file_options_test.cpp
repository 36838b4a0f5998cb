/*
 * Tests how the open and save commands turn their JSON options into the platform FileRequest given
 * to the dialog layer, how malformed options are refused as argument failures, how a defaultPath
 * is split into a starting folder and a proposed file name, and how file-type patterns match
 * names. DialogFileOptions issues each call through DialogCall and reads back the request kept by
 * the newest chooser. DialogDefaultPath builds a real folder tree, so that existing folders can be
 * told apart from files. The pattern test calls platform::matches_file_type directly, with no
 * dialog involved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sets/dialog/dialog_call.h"
#include "sets/dialog/file_dialog.h"

namespace orvel::sets::dialog {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using platform::FileType;
using platform::PickMode;
using testing::DialogCall;

class DialogFileOptions : public ::testing::Test {
 protected:
  // The request the dialog layer was given for one call.
  platform::FileRequest request(const std::string& command, const json& options) {
    dialog_.call(command, {{"options", options}});
    // An empty chooser list means the call was refused or opened nothing, and the dumped options
    // show which case failed.
    EXPECT_FALSE(dialog_.dialogs.choosers.empty()) << options.dump();
    // A default request is returned instead of calling back() on an empty vector, so the caller's
    // comparison fails rather than reading past the end.
    return dialog_.dialogs.choosers.empty() ? platform::FileRequest{}
                                            : dialog_.dialogs.choosers.back().request;
  }

  // Dialogs pile up across calls in one test, so back() is the chooser of the latest call that
  // opened one.
  DialogCall dialog_;
};

// With no options, open picks one file and save picks one save target, each with a single
// catch-all "All Files" type. The chooser is owned by the window of the calling web view.
TEST_F(DialogFileOptions, OpenWithNoOptionsIsOneFileOfAnyNameOwnedByTheCallingWindow) {
  EXPECT_EQ(request("open", json::object()),
            (platform::FileRequest{.mode = PickMode::file,
                                   .types = {{.name = "All Files", .patterns = {"*.*"}}}}));
  EXPECT_EQ(dialog_.dialogs.choosers.back().owner, &dialog_.windows.window);
  EXPECT_EQ(request("save", json::object()),
            (platform::FileRequest{.mode = PickMode::save,
                                   .types = {{.name = "All Files", .patterns = {"*.*"}}}}));
}

// Folder modes drop the Images filter even though it was sent, so the types are empty only for the
// two folder modes. The last row leaves directory out, which shows that an absent directory is
// read as false.
TEST_F(DialogFileOptions, DirectoryAndMultipleChooseThePickModeAndFoldersTakeNoFileTypes) {
  const json images = {{{"name", "Images"}, {"extensions", {"png", "jpg"}}}};
  struct Case {
    json directory, multiple;
    PickMode mode;
  };
  for (const Case& c : std::vector<Case>{{false, false, PickMode::file},
                                         {false, true, PickMode::files},
                                         {true, false, PickMode::folder},
                                         {true, true, PickMode::folders},
                                         {nullptr, true, PickMode::files}}) {
    json options = {{"multiple", c.multiple}, {"filters", images}};
    // A null directory in the table means the key is omitted, not sent as JSON null.
    if (!c.directory.is_null()) options["directory"] = c.directory;
    const auto made = request("open", options);
    EXPECT_EQ(made.mode, c.mode) << options.dump();
    const bool folders = c.mode == PickMode::folder || c.mode == PickMode::folders;
    EXPECT_EQ(made.types.empty(), folders) << options.dump();
  }
}

// Each filter becomes one file type, kept in order. Each extension gets a "*." prefix, so png
// becomes *.png. An empty extension list stays an empty pattern list, and a lone "*" becomes
// "*.*". Unknown keys inside a filter, such as extra, are ignored. Open and save behave the same.
TEST_F(DialogFileOptions, FiltersBecomeFileTypesInOrder) {
  const json filters = {{{"name", "Images"}, {"extensions", {"png", "jpg"}}, {"extra", 1}},
                        {{"name", "Nothing"}, {"extensions", json::array()}},
                        {{"name", "Any"}, {"extensions", {"*"}}}};
  const std::vector<FileType> types = {{.name = "Images", .patterns = {"*.png", "*.jpg"}},
                                       {.name = "Nothing", .patterns = {}},
                                       {.name = "Any", .patterns = {"*.*"}}};
  EXPECT_EQ(request("open", {{"filters", filters}}).types, types);
  EXPECT_EQ(request("save", {{"filters", filters}}).types, types);
}

// title and canCreateDirectories are carried into the request. pickerMode and fileAccessMode are
// parsed and checked but leave nothing that these comparisons see, and unknown keys are ignored.
// JSON null for title or canCreateDirectories gives the same request as leaving them out.
TEST_F(DialogFileOptions, TitleAndCreateFoldersAreCarriedAndTheOtherModesAcceptedOnly) {
  const auto made = request("open", {{"title", "Pick one"},
                                     {"canCreateDirectories", false},
                                     {"pickerMode", "image"},
                                     {"fileAccessMode", "scoped"},
                                     {"unknownKey", {1, 2}}});
  EXPECT_EQ(made.title, "Pick one");
  EXPECT_EQ(made.create_folders, false);
  EXPECT_EQ(request("save", {{"title", nullptr}, {"canCreateDirectories", nullptr}}),
            request("save", json::object()));
  // Every valid pickerMode, paired with copy access, must still open a chooser; request() fails
  // the test when none opens.
  for (const char* mode : {"document", "media", "image", "video"}) {
    request("open", {{"pickerMode", mode}, {"fileAccessMode", "copy"}});
  }
}

// Every failure names the options argument and the command. A missing options key, or a misspelled
// key such as option, is a missing required key and is not filled with defaults.
TEST_F(DialogFileOptions, MalformedOptionsAreArgumentFailuresOfOptions) {
  const std::string open = "error invalid args `options` for command `open`: ";
  const std::string save = "error invalid args `options` for command `save`: ";
  EXPECT_EQ(dialog_.refused("open", json::object()),
            open + "command open missing required key options");
  EXPECT_EQ(dialog_.refused("save", {{"option", json::object()}}),
            save + "command save missing required key options");

  // The detail is the message of the failing field alone. Enum names are case-sensitive: Image and
  // Copy are refused while image and copy are accepted. The wording for fileAccessMode says a
  // string or a map is expected.
  const std::vector<std::pair<json, std::string>> cases = {
      {nullptr, "invalid type: null, expected struct OpenOptions"},
      {5, "invalid type: integer `5`, expected struct OpenOptions"},
      {json::array({"t"}), "invalid type: sequence, expected struct OpenOptions"},
      {{{"multiple", nullptr}}, "invalid type: null, expected a boolean"},
      {{{"directory", "yes"}}, R"(invalid type: string "yes", expected a boolean)"},
      {{{"recursive", nullptr}}, "invalid type: null, expected a boolean"},
      {{{"filters", nullptr}}, "invalid type: null, expected a sequence"},
      {{{"filters", {{{"extensions", {"png"}}}}}}, "missing field `name`"},
      {{{"filters", {{{"name", "Images"}}}}}, "missing field `extensions`"},
      {{{"filters", {{{"name", "Images"}, {"extensions", "png"}}}}},
       R"(invalid type: string "png", expected a sequence)"},
      {{{"filters", {5}}}, "invalid type: integer `5`, expected struct FileFilter"},
      {{{"title", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"defaultPath", 5}}, "invalid type: integer `5`, expected path string"},
      {{{"canCreateDirectories", "no"}}, R"(invalid type: string "no", expected a boolean)"},
      {{{"pickerMode", "camera"}},
       "unknown variant `camera`, expected one of `document`, `media`, `image`, `video`"},
      {{{"pickerMode", "Image"}},
       "unknown variant `Image`, expected one of `document`, `media`, `image`, `video`"},
      {{{"fileAccessMode", "Copy"}}, "unknown variant `Copy`, expected `copy` or `scoped`"},
      {{{"fileAccessMode", 1}}, "invalid type: integer `1`, expected string or map"},
  };
  for (const auto& [options, detail] : cases) {
    EXPECT_EQ(dialog_.refused("open", {{"options", options}}), open + detail) << options.dump();
  }
  // For save, the failure names the SaveOptions struct instead of OpenOptions.
  EXPECT_EQ(dialog_.refused("save", {{"options", nullptr}}),
            save + "invalid type: null, expected struct SaveOptions");
  EXPECT_EQ(dialog_.refused("save", {{"options", {{"filters", nullptr}}}}),
            save + "invalid type: null, expected a sequence");
  // Save has no such keys: they are ignored like any unknown key.
  request("save", {{"multiple", nullptr}, {"pickerMode", "camera"}});
}

// A real folder tree: <root>/Docs/report.txt, <root>/Docs/sub/.
class DialogDefaultPath : public ::testing::Test {
 protected:
  // Turns a real path into the text form a page would send, through the shared helper.
  static std::string page(const stdfs::path& posix) { return testing::page_text(posix); }

  testing::FolderTree tree_{{"Docs/sub"}, {"Docs/report.txt"}};
};

// An existing folder, even with a trailing backslash, becomes the starting folder. Any other path
// splits into its parent folder and its last name, and the parent is kept even when it is missing.
// Relative paths and Windows drive or UNC forms keep only the last name. A bare root separator
// gives "/" as the folder, while "C:\" and "" give an empty place. A trailing ".." is not
// resolved; it stays part of the folder.
TEST_F(DialogDefaultPath, AFolderOpensThereAndAnythingElseProposesItsLastName) {
  const stdfs::path docs = tree_.root() / "Docs";
  struct Case {
    std::string default_path;
    StartingPlace place;
  };
  const std::vector<Case> cases = {
      {page(docs), {.folder = docs}},
      {docs.string(), {.folder = docs}},
      {page(docs) + "\\", {.folder = docs}},
      {page(docs / "sub"), {.folder = docs / "sub"}},
      {page(docs / "report.txt"), {.folder = docs, .file_name = "report.txt"}},
      {page(docs / "new.txt"), {.folder = docs, .file_name = "new.txt"}},
      // The parent need not exist: the dialog skips a folder it cannot open.
      {page(docs / "missing" / "new.txt"), {.folder = docs / "missing", .file_name = "new.txt"}},
      // Rebuilt from its parts: either separator, doubled separators, inner ".".
      {tree_.root().string() + "//Docs/./\\report.txt",
       {.folder = docs, .file_name = "report.txt"}},
      // A name alone, or a relative folder, names no folder the dialog could open.
      {"notes.txt", {.file_name = "notes.txt"}},
      {"a\\b\\c.txt", {.file_name = "c.txt"}},
      // Forms Linux cannot have keep only their name.
      {"C:\\Users\\x\\a.txt", {.file_name = "a.txt"}},
      {"\\\\server\\share\\a.txt", {.file_name = "a.txt"}},
      // No last name: the whole path is the folder.
      {"\\", {.folder = "/"}},
      {"/", {.folder = "/"}},
      {"C:\\", {}},
      {page(docs / "sub") + "\\..", {.folder = docs / "sub" / ".."}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(starting_place(c.default_path), c.place) << c.default_path;
  }
}

// A defaultPath reaches both commands. Save gets the folder and the proposed name "new.txt". A
// directory open pointed at a folder gets only the folder, with no file name.
TEST_F(DialogDefaultPath, ReachesTheDialogForOpenAndSave) {
  DialogCall dialog;
  dialog.call("save", {{"options", {{"defaultPath", page(tree_.root() / "Docs" / "new.txt")}}}});
  dialog.call("open",
              {{"options", {{"defaultPath", page(tree_.root() / "Docs")}, {"directory", true}}}});
  ASSERT_EQ(dialog.dialogs.choosers.size(), 2u);
  EXPECT_EQ(dialog.dialogs.choosers[0].request.folder, tree_.root() / "Docs");
  EXPECT_EQ(dialog.dialogs.choosers[0].request.file_name, "new.txt");
  EXPECT_EQ(dialog.dialogs.choosers[1].request.folder, tree_.root() / "Docs");
  EXPECT_EQ(dialog.dialogs.choosers[1].request.file_name, std::nullopt);
}

// Patterns compare without regard to letter case and one character at a time. A star may match
// nothing, so "*.png" matches ".png". "*.*" matches every name, including names with no dot, and
// "report.*" also matches a bare "report". An empty pattern matches nothing.
TEST(DialogFileTypes, MatchNamesAsWindowsFileTypesDo) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"*.png", "photo.png", true},
      {"*.png", "PHOTO.PNG", true},  // letter case does not count
      {"*.PNG", "photo.png", true},
      {"*.png", "photo.png.txt", false},
      {"*.png", "png", false},
      {"*.png", ".png", true},
      {"*.tar.gz", "a.TAR.GZ", true},
      {"*.*", "Makefile", true},  // every name, with a dot or without
      {"*.*", ".bashrc", true},
      {"*.*", "a.b.c", true},
      {"*", "anything", true},
      {"*.?", "a.c", true},
      {"*.?", "a.cc", false},
      {"*.?", "a.\xC3\xA9", true},  // '?' is one character, not one byte
      {"*.jp*g", "a.jpeg", true},
      {"*.jp*g", "a.jpg", true},
      {"*.jp*g", "a.jpgx", false},
      {"report.*", "report", true},
      {"report.*", "reports", false},
      {"*.\xC3\xA9t\xC3\xA9", "x.\xC3\xA9t\xC3\xA9", true},
      {"", "a", false},
      {"*.", "a.", true},
  };
  for (const Case& c : cases) {
    // matches_file_type takes the name first and the pattern second, the reverse of the table's
    // field order.
    EXPECT_EQ(platform::matches_file_type(c.name, c.pattern), c.matches)
        << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace orvel::sets::dialog
