/*
 * Drives the path service set through the same command runner the dispatcher uses. A fake
 * known-folders provider is set up with a Linux user's folders, and a BaseDirectories resolver is
 * registered among the services. Each test passes rows of command name, JSON payload and expected
 * answer to expect_rows. expect_rows runs each command and compares the actual and expected
 * answers as text through show. The rows pin the Windows-style text rules, the order in which
 * arguments are read and refused, and where resolve and resolve_directory start.
 */
#include "sets/path/path_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "fakes/fake_known_folders.h"
#include "fakes/run_set_command.h"
#include "sets/path/base_directory.h"

namespace orvel::sets::path {
namespace {

using nlohmann::json;
using platform::Folder;

ipc::CommandAnswer ok(const json& value) {
  return ipc::answer_json(value);
}
ipc::CommandAnswer failure(std::string text) {
  return ipc::answer_failure(std::move(text));
}

// Renders any answer as comparable text: a JSON answer as its text, a failure as "failure " plus
// its dumped value, anything else as "bytes". The prefix keeps a success distinct from a failure
// with the same text, and a mismatch prints readably.
std::string show(const ipc::CommandAnswer& answer) {
  if (const auto* value = std::get_if<ipc::JsonAnswer>(&answer)) return value->text;
  if (const auto* failed = std::get_if<ipc::FailureAnswer>(&answer)) {
    return "failure " + failed->value.dump();
  }
  return "bytes";
}

// The path set as the dispatcher runs it: its own commands, the resolver among the services, the
// known folders of a Linux user.
class PathSetTest : public ::testing::Test {
 protected:
  // Data and local data share one folder. The executable's folder and the current directory are
  // fixed, so the resolve and resolve_directory rows have known starting points.
  PathSetTest() {
    folders_.folders = {
        {Folder::home, "/home/u"},
        {Folder::data, "/home/u/.local/share"},
        {Folder::local_data, "/home/u/.local/share"},
        {Folder::config, "/home/u/.config"},
        {Folder::cache, "/home/u/.cache"},
        {Folder::executable_dir, "/opt/orvel"},
        {Folder::temp, "/tmp"},
    };
    // resolve starts from this folder, and the rows expect it back in page form, \work\current.
    folders_.current = "/work/current";
    // directories_ is built from folders_ before this body runs, because members are initialised
    // in declaration order. The services are given only its address, so the fixture must outlive
    // every call.
    services_.provide<const BaseDirectories>(&directories_);
  }

  // A command that gives no answer becomes a failure reading "<no answer>", so the row fails its
  // comparison instead of throwing.
  ipc::CommandAnswer call(const std::string& command, json payload) {
    return fakes::run_set_command(set_, command, std::move(payload), services_)
        .value_or(failure("<no answer>"));
  }

  struct Row {
    std::string command;
    json payload;
    ipc::CommandAnswer expected;
  };
  // EXPECT is used rather than ASSERT, so every row is checked even after one fails, and each
  // failure is tagged with its command and payload.
  void expect_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      EXPECT_EQ(show(call(row.command, row.payload)), show(row.expected))
          << row.command << " " << row.payload.dump();
    }
  }

  fakes::FakeKnownFolders folders_;
  BaseDirectories directories_{folders_, "fr.orvel.dashboard"};
  ipc::Services services_;
  ipc::ServiceSet set_ = path_set();
};

// Names are compared in the iteration order of set_.commands, which here is alphabetical. Every
// command must run synchronously, and the page script must carry the Windows separator and
// delimiter.
TEST_F(PathSetTest, OffersItsEightCommandsAndThePathConstants) {
  std::vector<std::string> names;
  for (const auto& [name, command] : set_.commands) {
    names.push_back(name);
    EXPECT_EQ(command.execution, ipc::Execution::sync) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"basename", "dirname", "extname", "is_absolute",
                                             "join", "normalize", "resolve", "resolve_directory"}));
  EXPECT_EQ(set_.name, "path");
  ASSERT_TRUE(set_.page_script.has_value());
  EXPECT_NE(set_.page_script->find(R"({ sep: '\\', delimiter: ';' })"), std::string::npos)
      << *set_.page_script;
}

// Forward slashes come back as backslashes. In a\..\..\b, the first .. cancels a and the second,
// having nothing left to cancel, is dropped, so the answer is b. In join, a drive in a later
// segment starts no new root, so a and C:\b give a\C:\b. An empty list, two empty strings, or a
// and .. all give ".".
TEST_F(PathSetTest, TextCommandsAnswerTheWindowsRules) {
  // dirname of a lone name is empty, but a root or an empty path has no parent. extname takes the
  // last dot only: "name." gives an empty extension, while a leading dot or .. gives none.
  // basename strips ext only on an exact, case-sensitive suffix, so "txt" leaves "report." and
  // ".TXT" strips nothing. "C:x" is drive-relative, so it is not absolute.
  expect_rows({
      {"normalize", {{"path", "."}}, ok(".")},
      {"normalize", {{"path", ".."}}, ok("..")},
      {"normalize", {{"path", ""}}, ok("")},
      {"normalize", {{"path", R"(a\..\..\b)"}}, ok("b")},
      {"normalize", {{"path", "a/b/"}}, ok(R"(a\b\)")},
      {"normalize", {{"path", "C:/a/./b/../c"}}, ok(R"(C:\a\c)")},
      // One final separator for a root: normalising again changes nothing.
      {"normalize", {{"path", R"(C:\)"}}, ok(R"(C:\)")},
      // Mended: a relative path never turns into a root, a root never into a UNC start.
      {"normalize", {{"path", "./"}}, ok(R"(.\)")},
      {"normalize", {{"path", "/"}}, ok(R"(\)")},
      // A NUL is text to the text commands; only the file-system boundary refuses it.
      {"normalize", {{"path", std::string("a\0b/", 4)}}, ok(std::string("a\0b\\", 4))},
      {"join", {{"paths", {std::string("a\0", 2), "b"}}}, ok(std::string("a\0\\b", 4))},
      {"basename", {{"path", std::string("a\\b\0.c", 6)}}, ok(std::string("b\0.c", 4))},
      {"join", {{"paths", json::array()}}, ok(".")},
      {"join", {{"paths", {"", ""}}}, ok(".")},
      {"join", {{"paths", {"a", ".."}}}, ok(".")},
      {"join", {{"paths", {"a", "b", R"(..\c)"}}}, ok(R"(a\c)")},
      {"join", {{"paths", {"a", R"(C:\b)"}}}, ok(R"(a\C:\b)")},
      {"dirname", {{"path", "a"}}, ok("")},
      {"dirname", {{"path", R"(a\b\)"}}, ok("a")},
      {"dirname", {{"path", "./a"}}, ok("")},
      {"dirname", {{"path", R"(.\a\.\b)"}}, ok(".\\a")},
      {"dirname", {{"path", R"(\home\u\x.txt)"}}, ok(R"(\home\u)")},
      {"dirname", {{"path", R"(\\?\C:\a\b)"}}, ok(R"(C:\a)")},
      {"dirname", {{"path", R"(C:\)"}}, failure("path does not have a parent")},
      {"dirname", {{"path", ""}}, failure("path does not have a parent")},
      {"extname", {{"path", "archive.tar.gz"}}, ok("gz")},
      {"extname", {{"path", "name."}}, ok("")},
      {"extname", {{"path", ".profile"}}, failure("path does not have an extension")},
      {"extname", {{"path", R"(a\..)"}}, failure("path does not have an extension")},
      {"basename", {{"path", "report.txt"}, {"ext", ".txt"}}, ok("report")},
      {"basename", {{"path", "report.txt"}, {"ext", "txt"}}, ok("report.")},
      {"basename", {{"path", "report.txt"}, {"ext", "report.txt"}}, ok("")},
      {"basename", {{"path", "report.txt"}, {"ext", ".TXT"}}, ok("report.txt")},
      {"basename", {{"path", R"(\home\u\)"}, {"ext", nullptr}}, ok("u")},
      {"basename", {{"path", R"(C:\)"}}, failure("path does not have a basename")},
      {"is_absolute", {{"path", R"(C:\x)"}}, ok(true)},
      {"is_absolute", {{"path", R"(\\srv\share\x)"}}, ok(true)},
      {"is_absolute", {{"path", "C:x"}}, ok(false)},
      // A Linux folder as the page sees it is rooted but has no drive: not absolute to Windows.
      {"is_absolute", {{"path", R"(\home\u)"}}, ok(false)},
  });
}

// With no paths the answer is the current directory itself. "/etc" is rooted and restarts from \,
// so the following .. and b give \b. A drive path restarts at its own drive.
TEST_F(PathSetTest, ResolveStartsFromTheCurrentDirectoryInPageForm) {
  expect_rows({
      {"resolve", {{"paths", json::array()}}, ok(R"(\work\current)")},
      {"resolve", {{"paths", {"a", "./b"}}}, ok(R"(\work\current\a\b)")},
      {"resolve", {{"paths", {"a", "/etc", "..", "b"}}}, ok(R"(\b)")},
      {"resolve", {{"paths", {R"(D:\x)", "..", "y"}}}, ok(R"(D:\y)")},
  });
  // The fake now fails to read the current directory, and the command prefixes the system's text
  // with "failed to read current dir: ".
  folders_.current_directory_error = "No such file or directory (os error 2)";
  expect_rows({{"resolve",
                {{"paths", {"a"}}},
                failure("failed to read current dir: No such file or directory (os error 2)")}});
}

// directory is read before path, so a payload wrong in both reports only directory. Values outside
// u16, strings and floats fail the type check with a type message, even 14.0. In-range values that
// are not accepted list the accepted ones. basename reports a missing path even when ext is
// present.
TEST_F(PathSetTest, ArgumentsAreReadInOrderAndRefusedInTheReadersWords) {
  // The accepted directory values are 1 to 23, so 0 and 24 are refused with this list.
  const std::string numbers =
      "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23";
  const std::string directory = "invalid args `directory` for command `resolve_directory`: ";
  expect_rows({
      {"resolve_directory", json::object(),
       failure(directory + "command resolve_directory missing required key directory")},
      {"resolve_directory",
       {{"directory", 0}, {"path", 5}},
       failure(directory + "invalid value: 0, expected one of: " + numbers)},
      {"resolve_directory",
       {{"directory", 24}},
       failure(directory + "invalid value: 24, expected one of: " + numbers)},
      {"resolve_directory",
       {{"directory", 70000}},
       failure(directory + "invalid value: integer `70000`, expected u16")},
      {"resolve_directory",
       {{"directory", -1}},
       failure(directory + "invalid value: integer `-1`, expected u16")},
      {"resolve_directory",
       {{"directory", "14"}},
       failure(directory + R"(invalid type: string "14", expected u16)")},
      {"resolve_directory",
       {{"directory", 14.0}},
       failure(directory + "invalid type: floating point `14.0`, expected u16")},
      {"resolve_directory",
       {{"directory", 14}, {"path", 5}},
       failure("invalid args `path` for command `resolve_directory`: invalid type: integer `5`, "
               "expected a string")},
      {"join",
       {{"paths", "a"}},
       failure(
           R"(invalid args `paths` for command `join`: invalid type: string "a", expected a sequence)")},
      {"basename",
       {{"ext", "x"}},
       failure("invalid args `path` for command `basename`: command basename missing required key "
               "path")},
  });
}

TEST_F(PathSetTest, ResolveDirectoryAnswersTheBaseDirectoryWithThePathJoined) {
  expect_rows({
      {"resolve_directory", {{"directory", 14}}, ok(R"(\home\u\.local\share\fr.orvel.dashboard)")},
      {"resolve_directory",
       {{"directory", 13}, {"path", nullptr}},
       ok(R"(\home\u\.config\fr.orvel.dashboard)")},
      {"resolve_directory", {{"directory", 16}}, ok(R"(\home\u\.cache\fr.orvel.dashboard)")},
      {"resolve_directory",
       {{"directory", 17}},
       ok(R"(\home\u\.local\share\fr.orvel.dashboard\logs)")},
      {"resolve_directory",
       {{"directory", 14}, {"path", ""}},
       ok(R"(\home\u\.local\share\fr.orvel.dashboard\)")},
      {"resolve_directory",
       {{"directory", 14}, {"path", R"(a\..\b)"}},
       ok(R"(\home\u\.local\share\fr.orvel.dashboard\a\..\b)")},
      {"resolve_directory", {{"directory", 14}, {"path", R"(D:\x)"}}, ok(R"(D:\x)")},
      {"resolve_directory", {{"directory", 14}, {"path", R"(\\?\C:\x)"}}, ok(R"(C:\x)")},
      // A rooted path replaces the folder and is answered as written: nothing is normalised.
      {"resolve_directory", {{"directory", 21}, {"path", "/etc/passwd"}}, ok("/etc/passwd")},
      {"resolve_directory", {{"directory", 11}, {"path", R"(..\x)"}}, ok(R"(\opt\orvel\_up_\x)")},
      {"resolve_directory", {{"directory", 11}, {"path", R"(C:\y)"}}, ok(R"(\opt\orvel\_root_\y)")},
      // Mended: a name that looks like a drive stays a name below the executable's folder.
      {"resolve_directory",
       {{"directory", 11}, {"path", R"(a\C:\Windows)"}},
       ok(R"(\opt\orvel\a\C:\Windows)")},
      {"resolve_directory", {{"directory", 19}}, failure("unknown path")},
      {"resolve_directory", {{"directory", 22}, {"path", "x"}}, failure("unknown path")},
      {"resolve_directory",
       {{"directory", 14}, {"path", std::string("a\0b", 3)}},
       ok(std::string("\\home\\u\\.local\\share\\fr.orvel.dashboard\\a\0b", 43))},
  });
}

}  // namespace
}  // namespace orvel::sets::path
