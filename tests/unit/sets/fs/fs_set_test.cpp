/*
 * Runs every command of the fs set through fakes::run_set_command against a real tree in a
 * temporary folder, and compares each answer as one line of text. The fixture registers its
 * FsScope, BaseDirectories and AccessAuthority with services_ and gives the caller an empty
 * resource table; open and read_text_file_lines store their handles in that table, and write and
 * read_text_file_lines_next look them up there. Each test first admits paths through scope_,
 * because nothing is reachable otherwise. files_ is the file replacer the set writes whole files
 * through, and tests set its fields to make a chosen step fail. The call helpers turn JSON
 * arguments, or a body with headers, into a command run, and describe flattens the result so that
 * tables of expected strings can be checked one row at a time.
 */
#include "sets/fs/fs_set.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "acl/access_authority.h"
#include "acl/manifest_map.h"
#include "fakes/failing_file_replacer.h"
#include "fakes/fake_known_folders.h"
#include "fakes/run_set_command.h"
#include "ipc/command.h"
#include "platform/os_file.h"
#include "sets/fs/scope.h"
#include "sets/path/base_directory.h"

namespace orvel::sets::fs {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;

// Answers as one line each, so that tables compare them as text.
std::string describe(const ipc::CommandAnswer& answer) {
  // A JSON answer keeps its serialized text unchanged, so expected values such as "json true" or
  // "json 2" compare directly.
  if (const auto* ok = std::get_if<ipc::JsonAnswer>(&answer)) return "json " + ok->text;
  if (const auto* bytes = std::get_if<ipc::BytesAnswer>(&answer)) {
    std::ostringstream out;
    out << "bytes";
    for (const std::uint8_t b : bytes->bytes) {
      // Each byte becomes two lowercase hex digits: the high nibble b >> 4 and the low nibble b &
      // 15 index the digit string, so 13 gives "0d" and 255 gives "ff".
      out << ' ' << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
    }
    return out.str();
  }
  // Any answer that is neither JSON nor bytes is read as a failure; std::get throws if it holds
  // some other alternative, and get<std::string> throws if the failure value is not a string.
  return "failure " + std::get<ipc::FailureAnswer>(answer).value.get<std::string>();
}

// Every failure line starts with "failure ", followed by the failure's text.
std::string failure(const std::string& text) {
  return "failure " + text;
}
std::string invalid_args(const std::string& key, const std::string& command,
                         const std::string& detail) {
  // For example, ("path", "exists", "x") gives "failure invalid args `path` for command `exists`:
  // x", which matches how the set reports an argument it cannot read.
  return failure("invalid args `" + key + "` for command `" + command + "`: " + detail);
}
// Commands that succeed with nothing to return, such as mkdir and write_file, answer this exact
// text.
const std::string kNull = "json null";
// How the page writes a POSIX path: "\\" between the names.
std::string page(std::string posix) {
  // Every '/' becomes a backslash, so "/tmp/a" turns into "\\tmp\\a"; expected failures use this
  // where the command reports a path resolved from a URL or a base directory.
  for (char& c : posix) c = c == '/' ? '\\' : c;
  return posix;
}
// Expected detail for any path containing a ".." component, whether in a plain path, a header or
// behind a NUL byte.
const std::string kTraversal =
    "Unsafe FilePath: cannot traverse directory, rewrite the path without the use of `../`";

// The application's own capability: its fs global scope is empty on both sides.
const acl::AccessAuthority& application_authority() {
  // A function-local static, so it is built once and shared by every test; value() throws if
  // main_window_access yields nothing for that label.
  static const acl::AccessAuthority authority(acl::build_manifest_map(),
                                              acl::main_window_access("app.orvel.fr").value());
  return authority;
}

// A real tree in a temporary folder, nothing of it admitted:
//   docs/{a.txt "hello", .env, sub/x.txt}, secret/s.txt
//   docs/out -> ../secret/s.txt, docs/outdir -> <root>/secret, docs/gone -> nowhere.txt
class FsCommands : public ::testing::Test {
 protected:
  FsCommands() {
    std::string pattern = (stdfs::temp_directory_path() / "orvel-fs-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so it needs the writable buffer from data();
    // canonical then resolves any link in the temporary directory's own path, so at() spells paths
    // exactly as the commands resolve them.
    root_ = stdfs::canonical(mkdtemp(pattern.data())).string();
    stdfs::create_directories(at("docs/sub"));
    stdfs::create_directories(at("secret"));
    write_bytes("docs/a.txt", "hello");
    write_bytes("docs/.env", "x");
    write_bytes("docs/sub/x.txt", "x");
    write_bytes("secret/s.txt", "secret");
    // A relative link target is resolved from docs/, so this leads to secret/s.txt, outside docs.
    stdfs::create_symlink("../secret/s.txt", at("docs/out"));
    // An absolute target, so docs/outdir/s.txt reaches the secret file through a folder link.
    stdfs::create_symlink(at("secret"), at("docs/outdir"));
    // The target does not exist, so this link dangles.
    stdfs::create_symlink("nowhere.txt", at("docs/gone"));

    // The temp known folder is root_, so both $TEMP in scope entries and base directory resolution
    // end up inside this tree.
    folders_.folders[platform::Folder::temp] = root_;
    // Services are registered by pointer, so these fixture members must outlive every call; tests
    // may register a replacement later, as the global scope test does with the authority.
    services_.provide<FsScope>(&scope_);
    services_.provide<const path::BaseDirectories>(&directories_);
    services_.provide<const acl::AccessAuthority>(&application_authority());
    // Handles created by open and read_text_file_lines go here, and tests check its size to see
    // when a handle has been released.
    caller_->resources = std::make_shared<ipc::ResourceTable>();
  }
  // remove_all deletes links without following them, so the absolute link to secret removes
  // nothing outside root_.
  ~FsCommands() override { stdfs::remove_all(root_); }

  // Joins with '/', so at("docs") is root_ followed by "/docs"; this is the exact spelling
  // expected in failure texts.
  std::string at(const std::string& below) const { return root_ + "/" + below; }

  void write_bytes(const std::string& below, std::string_view bytes) const {
    std::ofstream(at(below), std::ios::binary) << bytes;
  }
  std::string contents(const std::string& below) const {
    std::ifstream in(at(below), std::ios::binary);
    // A sentinel that no test writes, so an expected "<missing>" proves the file was never
    // created.
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Headers default to none, so JSON-argument commands pass only the payload; a missing answer
  // turns into "<no answer>", which fails the comparison instead of dereferencing nothing.
  std::string call(const std::string& command, ipc::Payload payload, ipc::Headers headers = {}) {
    const auto answer = fakes::run_set_command(set_, command, std::move(payload), services_,
                                               caller_, std::move(headers));
    return answer ? describe(*answer) : "<no answer>";
  }
  std::string call_path(const std::string& command, const std::string& path,
                        json options = nullptr) {
    json args = {{"path", path}};
    // options is attached only when given, so the default call sends just {"path": ...} and
    // exercises the case where options is absent.
    if (!options.is_null()) args["options"] = std::move(options);
    return call(command, args);
  }
  // Whole-file writes take their content as the payload and their path and options as headers;
  // this helper uses "Path" while the table at the write_file test uses "path" and "Options", and
  // both spellings reach the command.
  std::string write_file(const std::string& path, ipc::Payload body,
                         std::optional<std::string> options = std::nullopt,
                         const std::string& command = "write_file") {
    ipc::Headers headers;
    headers.add("Path", path);
    if (options) headers.add("options", *options);
    return call(command, std::move(body), std::move(headers));
  }
  // The resource id of an answer "json <id>".
  static std::uint32_t rid(const std::string& answer) {
    EXPECT_TRUE(answer.starts_with("json ")) << answer;
    // substr(5) drops "json "; if the prefix check fails, the EXPECT records it and stoul then
    // throws on the remaining text.
    return static_cast<std::uint32_t>(std::stoul(answer.substr(5)));
  }

  // The names in a folder below the root, hidden ones too.
  std::set<std::string> names_in(const std::string& below) const {
    std::set<std::string> names;
    // directory_iterator skips "." and ".." and does not descend, so only the folder's direct
    // entries are compared.
    for (const auto& entry : stdfs::directory_iterator(at(below))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Canonical absolute path of the temporary folder; every other path in the tests is built from
  // it.
  std::string root_;
  fakes::FakeKnownFolders folders_;
  // Declared after folders_ because it is built from it, and members are initialized in
  // declaration order.
  path::BaseDirectories directories_{folders_, "fr.orvel.dashboard"};
  FsScope scope_;
  ipc::Services services_;
  std::shared_ptr<ipc::Caller> caller_ = std::make_shared<ipc::Caller>();
  fakes::FailingFileReplacer files_;  // fails nothing until a test says so
  // Built from files_, which is declared above it, so the set holds the replacer that tests later
  // reconfigure.
  ipc::ServiceSet set_ = fs_set(files_);
};

TEST_F(FsCommands, RunOnTheMainThreadOnlyWhereTheyMustAnswerAtOnce) {
  // The complete command list with each command's execution mode; together with the size check
  // below, adding or removing a command fails this test.
  const std::vector<std::pair<std::string, ipc::Execution>> expected = {
      {"exists", ipc::Execution::sync},
      {"mkdir", ipc::Execution::sync},
      {"open", ipc::Execution::sync},
      {"read_dir", ipc::Execution::async},
      {"read_file", ipc::Execution::async},
      {"read_text_file", ipc::Execution::async},
      {"read_text_file_lines", ipc::Execution::sync},
      {"read_text_file_lines_next", ipc::Execution::async},
      {"write", ipc::Execution::async},
      {"write_file", ipc::Execution::async},
      {"write_text_file", ipc::Execution::async},
  };
  EXPECT_EQ(set_.name, "fs");
  // An ASSERT here stops the loop from reporting each missing command when the set holds the wrong
  // number.
  ASSERT_EQ(set_.commands.size(), expected.size());
  for (const auto& [name, execution] : expected) {
    ASSERT_TRUE(set_.commands.contains(name)) << name;
    EXPECT_EQ(set_.commands.at(name).execution, execution) << name;
  }
}

TEST_F(FsCommands, NothingIsReachableBeforeTheUserPicksOrDropsIt) {
  // An existing file, a folder, a path not yet there, the root and a relative name: none of them
  // has been admitted.
  for (const std::string& path :
       {at("docs/a.txt"), at("docs"), at("docs/new"), std::string("/"), std::string("a.txt")}) {
    for (const char* command : {"exists", "mkdir", "open", "read_dir", "read_file",
                                "read_text_file", "read_text_file_lines"}) {
      // The most permissive options are sent to every command, so the refusal can only come from
      // the scope, and only its "forbidden path" text is expected.
      EXPECT_EQ(call_path(command, path, {{"recursive", true}, {"create", true}, {"write", true}}),
                failure("forbidden path: " + path))
          << command << " " << path;
    }
    for (const char* command : {"write_file", "write_text_file"}) {
      // Whole-file writes take their path from a header and are refused the same way.
      EXPECT_EQ(write_file(path, ipc::Bytes{1, 2}, std::nullopt, command),
                failure("forbidden path: " + path))
          << command << " " << path;
    }
  }
  // The refused calls left no trace: mkdir created nothing and no write changed a.txt.
  EXPECT_FALSE(stdfs::exists(at("docs/new")));
  EXPECT_EQ(contents("docs/a.txt"), "hello");
}

TEST_F(FsCommands, ScopeAdmitsWhatWasPickedWhereItReallyLeads) {
  // Passing false admits only the folder and its direct entries, which is why docs/sub/x.txt is
  // refused below until the folder is admitted as dropped.
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  // file URLs are accepted as paths; "%61" in a case below decodes to 'a' and names the same
  // a.txt.
  const std::string url = "file://" + at("docs");
  struct Case {
    std::string path;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {at("docs/a.txt"), "json true"},
      {at("docs"), "json true"},
      {at("docs/.env"), "json true"},
      {at("docs/new.txt"), "json false"},  // admitted, not there yet
      {at("docs/./a.txt"), "json true"},
      {root_ + "//docs//a.txt", "json true"},
      {url + "/a.txt", "json true"},
      {url + "/%61.txt", "json true"},
      {at("docs/sub/x.txt"), failure("forbidden path: " + at("docs/sub/x.txt"))},
      {at("secret/s.txt"), failure("forbidden path: " + at("secret/s.txt"))},
      // Links lead out of the folder.
      {at("docs/out"), failure("forbidden path: " + at("docs/out"))},
      {at("docs/outdir/s.txt"), failure("forbidden path: " + at("docs/outdir/s.txt"))},
      {at("docs/outdir/new.txt"), failure("forbidden path: " + at("docs/outdir/new.txt"))},
      // ".." never climbs out, whether written plainly or smuggled in a URL.
      {at("docs/../secret/s.txt"), invalid_args("path", "exists", kTraversal)},
      {at("docs\\..\\secret\\s.txt"), invalid_args("path", "exists", kTraversal)},
      {at("docs/.."), invalid_args("path", "exists", kTraversal)},
      {url + "/..%2Fsecret%2Fs.txt", failure("URL is not a valid path")},
      {url + "/%2E%2E/secret/s.txt", failure("forbidden path: " + page(at("secret/s.txt")))},
      {"notes:x", failure("URL is not a valid path")},
      {"https://host" + at("docs/a.txt"), failure("URL is not a valid path")},
      {std::string(at("docs/a.txt")) + std::string("\0/../x", 6),
       invalid_args("path", "exists", kTraversal)},
      {std::string(at("docs/a.txt")) + std::string("\0x", 2),
       failure("path contains a NUL character")},
  };
  // Each case is checked through exists, which answers true or false only after the path has
  // passed the scope.
  for (const Case& c : cases) EXPECT_EQ(call_path("exists", c.path), c.answer) << c.path;

  // A path that is not a string is refused while the arguments are read, before the scope is
  // consulted.
  EXPECT_EQ(call("exists", json{{"path", 5}}),
            invalid_args("path", "exists",
                         "invalid type: integer `5`, expected a string representing an file URL "
                         "or a path"));
  // A dropped folder admits its whole subtree, yet the link inside still resolves to secret and
  // stays refused.
  ASSERT_TRUE(scope_.admit_dropped(at("docs")));  // a dropped folder: everything below it
  EXPECT_EQ(call_path("exists", at("docs/sub/x.txt")), "json true");
  EXPECT_EQ(call_path("exists", at("docs/outdir/s.txt")),
            failure("forbidden path: " + at("docs/outdir/s.txt")));
}

TEST_F(FsCommands, ExistsIsFalseForWhatTheScopeAdmitsButIsNotThere) {
  // admit_file admits a path whether or not it exists; here one names a dangling link.
  ASSERT_TRUE(scope_.admit_file(at("docs/a.txt")));
  ASSERT_TRUE(scope_.admit_file(at("docs/gone")));
  EXPECT_EQ(call_path("exists", at("docs/a.txt")), "json true");
  EXPECT_EQ(call_path("exists", at("docs/gone")), "json false");  // a dangling link
  stdfs::remove(at("docs/a.txt"));
  // The scope still admits the removed file, so exists answers false instead of forbidden.
  EXPECT_EQ(call_path("exists", at("docs/a.txt")), "json false");
}

TEST_F(FsCommands, BaseDirectoryIsAppliedBeforeTheScope) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  struct Case {
    json args;
    std::string answer;
  };
  // With baseDir 12 a relative path lands below root_, as the second case's failure text shows,
  // prefixed in the backslash form; 22 is accepted but gives "unknown path", and any value above
  // 23 is refused while the options are read.
  const std::vector<Case> cases = {
      {{{"path", "docs/a.txt"}, {"options", {{"baseDir", 12}}}}, "json true"},
      {{{"path", "secret/s.txt"}, {"options", {{"baseDir", 12}}}},
       failure("forbidden path: " + page(root_) + "\\secret/s.txt")},
      {{{"path", "docs/a.txt"}, {"options", {{"baseDir", 22}}}}, failure("unknown path")},
      {{{"path", "docs/a.txt"}, {"options", {{"baseDir", 24}}}},
       invalid_args("options", "exists",
                    "invalid value: 24, expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
                    "13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23")},
      {{{"path", "docs/a.txt"}, {"options", {{"baseDir", "12"}}}},
       invalid_args("options", "exists", "invalid type: string \"12\", expected u16")},
      {{{"path", "docs/a.txt"}, {"options", 7}},
       invalid_args("options", "exists", "invalid type: integer `7`, expected struct BaseOptions")},
      // "path" is read first, so its failure hides that of "options".
      {{{"path", 1}, {"options", {{"baseDir", 24}}}},
       invalid_args("path", "exists",
                    "invalid type: integer `1`, expected a string representing an file URL or a "
                    "path")},
      {{{"options", {{"baseDir", 12}}}},
       invalid_args("path", "exists", "command exists missing required key path")},
  };
  // The arguments are dumped in each message so that a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(call("exists", c.args), c.answer) << c.args.dump();
}

TEST_F(FsCommands, MkdirCreatesOneFolderOrTheWholeTree) {
  // Passing true admits the whole subtree, so nested paths such as docs/two/three are reachable.
  ASSERT_TRUE(scope_.admit_folder(at("docs"), true));
  // errno 17, as the system words it.
  const std::string exists_error = "File exists (os error 17)";
  struct Case {
    std::string below;
    json options;
    std::string answer;  // empty: null, and the folder is there afterwards
  };
  // Order matters: the second row fails because the first created docs/one, while the third
  // succeeds on the same folder because recursive tolerates an existing directory; 448 is octal
  // 0700.
  const std::vector<Case> cases = {
      {"docs/one", nullptr, ""},
      {"docs/one", nullptr,
       "failed to create directory at path: " + at("docs/one") + " with error: " + exists_error},
      {"docs/one", {{"recursive", true}}, ""},
      {"docs/two/three", nullptr,
       "failed to create directory at path: " + at("docs/two/three") +
           " with error: No such file or directory (os error 2)"},
      {"docs/two/three", {{"recursive", true}, {"mode", 448}}, ""},
      {"docs/a.txt",
       {{"recursive", true}},
       "failed to create directory at path: " + at("docs/a.txt") + " with error: " + exists_error},
      {"docs/x",
       {{"recursive", "yes"}},
       "invalid args `options` for command `mkdir`: invalid type: string \"yes\", expected a "
       "boolean"},
  };
  // An empty expected answer means success: the answer is null and the folder now exists.
  for (const Case& c : cases) {
    const std::string answer = call_path("mkdir", at(c.below), c.options);
    if (c.answer.empty()) {
      EXPECT_EQ(answer, kNull) << c.below;
      EXPECT_TRUE(stdfs::is_directory(at(c.below))) << c.below;
    } else {
      EXPECT_EQ(answer, failure(c.answer)) << c.below;
    }
  }
  // The row whose options could not be read created nothing.
  EXPECT_FALSE(stdfs::exists(at("docs/x")));
}

// Impossible option combinations are refused with EINVAL before the system is asked, so a
// read-only open that would truncate never empties the file.
TEST_F(FsCommands, OpenChecksTheOptionsBeforeTheSystemSeesThem) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  const std::string invalid = "Invalid argument (os error 22)";
  const std::string exists_error = "File exists (os error 17)";
  struct Case {
    std::string below;
    json options;
    std::string error;     // empty: the file opens
    std::string contents;  // of the file afterwards
  };
  // The last three rows show that createNew with write, or with append and truncate, reaches the
  // system, which refuses it because the file exists; mode 384 is octal 0600, and the customFlags
  // value -1 is accepted.
  const std::vector<Case> cases = {
      {"docs/a.txt", nullptr, "", "hello"},
      {"docs/a.txt", json::object(), "", "hello"},
      {"docs/a.txt", {{"write", true}}, "", "hello"},  // read stays true: read and write
      {"docs/a.txt", {{"append", true}}, "", "hello"},
      // Read-only with truncate would empty the file if the system were asked.
      {"docs/a.txt", {{"truncate", true}}, invalid, "hello"},
      {"docs/a.txt", {{"create", true}}, invalid, "hello"},
      {"docs/a.txt", {{"createNew", true}}, invalid, "hello"},
      {"docs/a.txt", {{"read", false}}, invalid, "hello"},
      {"docs/a.txt", {{"append", true}, {"truncate", true}}, invalid, "hello"},
      {"docs/a.txt",
       {{"append", true}, {"truncate", true}, {"createNew", true}},
       exists_error,
       "hello"},
      {"docs/a.txt", {{"write", true}, {"createNew", true}}, exists_error, "hello"},
      {"docs/a.txt",
       {{"write", true}, {"truncate", true}, {"mode", 384}, {"customFlags", -1}},
       "",
       ""},
      {"docs/b.txt", nullptr, "No such file or directory (os error 2)", "<missing>"},
      {"docs/b.txt", {{"write", true}, {"create", true}}, "", ""},
      {"docs/c.txt", {{"read", false}, {"write", true}, {"createNew", true}}, "", ""},
  };
  for (const Case& c : cases) {
    // Restoring "hello" before every row makes each row's expected contents independent of the
    // rows before it.
    write_bytes("docs/a.txt", "hello");
    const std::string answer = call_path("open", at(c.below), c.options);
    if (c.error.empty()) {
      EXPECT_TRUE(answer.starts_with("json ")) << c.options.dump() << ": " << answer;
    } else {
      EXPECT_EQ(answer,
                failure("failed to open file at path: " + at(c.below) + " with error: " + c.error))
          << c.options.dump();
    }
    // A missing file reads back as "<missing>", so the b.txt row also proves nothing was created.
    EXPECT_EQ(contents(c.below), c.contents) << c.options.dump();
  }
  // 1 << 40 is 1099511627776, above the i32 maximum of 2147483647, so the options are refused as
  // they are read.
  EXPECT_EQ(
      call_path("open", at("docs/a.txt"), {{"customFlags", 1LL << 40}}),
      invalid_args("options", "open", "invalid value: integer `1099511627776`, expected i32"));
}

TEST_F(FsCommands, WriteGoesThroughAnOpenFileAtItsPosition) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  // Three opens of the same file give three separate handles with their own modes and positions.
  const std::uint32_t writer = rid(call_path("open", at("docs/a.txt"), {{"write", true}}));
  const std::uint32_t appender = rid(call_path("open", at("docs/a.txt"), {{"append", true}}));
  const std::uint32_t reader = rid(call_path("open", at("docs/a.txt")));
  EXPECT_EQ(caller_->resources->size(), 3u);

  // The writer starts at offset 0, so bytes 74 and 69 ("JE") overwrite "he"; the appender then
  // adds 33 ("!") at the end, which gives "JEllo!".
  EXPECT_EQ(call("write", json{{"rid", writer}, {"data", {74, 69}}}), "json 2");
  EXPECT_EQ(call("write", json{{"rid", appender}, {"data", {33}}}), "json 1");
  // An empty data array writes nothing and answers 0 instead of failing.
  EXPECT_EQ(call("write", json{{"rid", writer}, {"data", json::array()}}), "json 0");
  EXPECT_EQ(contents("docs/a.txt"), "JEllo!");
  // A read-only handle reaches the system's write, which fails with EBADF.
  EXPECT_EQ(call("write", json{{"rid", reader}, {"data", {1}}}),
            failure("failed to write bytes to file with error: Bad file descriptor (os error 9)"));

  struct Case {
    json args;
    std::string answer;
  };
  // Every bad data element and a negative rid are refused while the arguments are read; an id that
  // differs from writer in its lowest bit gets the invalid-resource failure.
  const std::vector<Case> refused = {
      {{{"rid", writer}, {"data", {1, 256}}},
       invalid_args("data", "write", "invalid value: integer `256`, expected u8")},
      {{{"rid", writer}, {"data", {-1}}},
       invalid_args("data", "write", "invalid value: integer `-1`, expected u8")},
      {{{"rid", writer}, {"data", {1.5}}},
       invalid_args("data", "write", "invalid type: floating point `1.5`, expected u8")},
      {{{"rid", writer}, {"data", "AA"}},
       invalid_args("data", "write", "invalid type: string \"AA\", expected a sequence")},
      {{{"rid", -1}, {"data", {1}}},
       invalid_args("rid", "write", "invalid value: integer `-1`, expected u32")},
      {{{"rid", writer ^ 1u}, {"data", {1}}},
       failure("The resource id " + std::to_string(writer ^ 1u) + " is invalid.")},
  };
  for (const Case& c : refused) EXPECT_EQ(call("write", c.args), c.answer) << c.args.dump();
  // None of the refused writes reached the file.
  EXPECT_EQ(contents("docs/a.txt"), "JEllo!");

  // A line reader's id is not an open file's.
  const std::uint32_t lines = rid(call_path("read_text_file_lines", at("docs/a.txt")));
  // Handles are kept apart by kind, so a line reader's id fails as a write target, and an open
  // file's id fails when read as lines.
  EXPECT_EQ(call("write", json{{"rid", lines}, {"data", {1}}}),
            failure("The resource id " + std::to_string(lines) + " is invalid."));
  EXPECT_EQ(call("read_text_file_lines_next", json{{"rid", writer}}),
            failure("The resource id " + std::to_string(writer) + " is invalid."));
}

TEST_F(FsCommands, ReadDirListsEntriesWithoutFollowingLinks) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  // A FIFO in the folder, listed below as a file.
  ASSERT_EQ(mkfifo(at("docs/pipe").c_str(), 0600), 0);
  // The byte 0xff on its own is not valid UTF-8, so this entry must be missing from the listing.
  write_bytes("docs/\xff.bin", "x");  // a name that is not UTF-8 is left out

  const std::string answer = call_path("read_dir", at("docs"));
  ASSERT_TRUE(answer.starts_with("json ")) << answer;
  std::vector<std::string> entries;
  for (const auto& entry : json::parse(answer.substr(5))) {
    entries.push_back(entry["name"].get<std::string>() + (entry["isDirectory"] ? " dir" : "") +
                      (entry["isFile"] ? " file" : "") + (entry["isSymlink"] ? " link" : ""));
  }
  // The order of directory entries is not specified, so they are sorted before comparing.
  std::sort(entries.begin(), entries.end());
  // Links are reported as links and not followed: outdir is not a directory here, and gone is
  // listed even though it dangles.
  EXPECT_EQ(entries, (std::vector<std::string>{".env file", "a.txt file", "gone link", "out link",
                                               "outdir link", "pipe file", "sub dir"}));
  // The keys in the order the page reads them.
  EXPECT_NE(answer.find(R"({"name":"a.txt","isDirectory":false,"isFile":true,"isSymlink":false})"),
            std::string::npos);

  // Admitting a missing path lets read_dir reach the system and report ENOENT instead of being
  // forbidden.
  ASSERT_TRUE(scope_.admit_file(at("docs/missing")));
  EXPECT_EQ(call_path("read_dir", at("docs/missing")),
            failure("failed to read directory at path: " + at("docs/missing") +
                    " with error: No such file or directory (os error 2)"));
  EXPECT_EQ(call_path("read_dir", at("docs/a.txt")),
            failure("failed to read directory at path: " + at("docs/a.txt") +
                    " with error: Not a directory (os error 20)"));
}

TEST_F(FsCommands, ReadFileAnswersTheRawBytes) {
  // Passing true admits the subtree, so the docs/sub row fails while reading and not at the scope.
  ASSERT_TRUE(scope_.admit_folder(at("docs"), true));
  // The six bytes ff fe 00 0d 0a 7a, built with an explicit length so the NUL is kept.
  const std::string raw("\xff\xfe\x00\r\nz", 6);  // not UTF-8, a NUL inside
  write_bytes("docs/raw.bin", raw);
  // 100,000 bytes with one newline at index 77,777 check that a read stops neither at a newline
  // nor after one buffer.
  std::string big(100'000, 'q');
  big[77'777] = '\n';
  write_bytes("docs/big.txt", big);
  for (const char* command : {"read_file", "read_text_file"}) {
    // read_text_file returns the same raw bytes as read_file, with no decoding or line-ending
    // change.
    EXPECT_EQ(call_path(command, at("docs/raw.bin")), "bytes ff fe 00 0d 0a 7a") << command;
    EXPECT_EQ(call_path(command, at("docs/a.txt")), "bytes 68 65 6c 6c 6f") << command;
    EXPECT_EQ(call_path(command, at("docs/.env")), "bytes 78") << command;
    EXPECT_EQ(call_path(command, at("docs/missing")),
              failure("failed to open file at path: " + at("docs/missing") +
                      " with error: No such file or directory (os error 2)"))
        << command;
    // The opening succeeds on a folder and the read then fails with EISDIR, reported with the "as
    // text" wording for both commands.
    EXPECT_EQ(call_path(command, at("docs/sub")),
              failure("failed to read file as text at path: " + at("docs/sub") +
                      " with error: Is a directory (os error 21)"))
        << command;
  }
  // Runs the command directly to compare all 100,000 bytes as a string instead of through their
  // hex text.
  const auto answer = fakes::run_set_command(set_, "read_file", json{{"path", at("docs/big.txt")}},
                                             services_, caller_);
  const auto* bytes = std::get_if<ipc::BytesAnswer>(&answer.value());
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes->bytes.begin(), bytes->bytes.end()), big);
}

TEST_F(FsCommands, WriteFileChecksEverythingBeforeTouchingTheFile) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  const std::string target = at("docs/a.txt");
  struct Case {
    std::string name;
    std::optional<std::string> path;  // the "path" header; none: absent
    std::optional<std::string> options;
    ipc::Payload body;
    std::string answer;    // empty: null
    std::string contents;  // of docs/a.txt afterwards (it holds "hello" before)
  };
  const std::string unexpected = "unexpected invoke body";
  // The first nine rows succeed; every later one must leave "hello" in place, because headers,
  // body and options are all checked before the file is opened.
  const std::vector<Case> cases = {
      {"raw body", target, std::nullopt, ipc::Bytes{0x68, 0x69, 0x00}, "", std::string("hi\0", 3)},
      {"array body", target, std::nullopt, json{104, 105, 0}, "", std::string("hi\0", 3)},
      {"empty body", target, std::nullopt, ipc::Bytes{}, "", ""},
      {"percent-encoded path", "%2F" + root_.substr(1) + "%2Fdocs%2Fa%2Etxt", std::nullopt,
       ipc::Bytes{0x21}, "", "!"},
      {"file URL", "file://" + target, std::nullopt, ipc::Bytes{0x21}, "", "!"},
      {"append", target, R"({"append":true})", ipc::Bytes{0x21}, "", "hello!"},
      {"options as a page sends none", target, "undefined", ipc::Bytes{0x21}, "", "!"},
      {"null options", target, "null", ipc::Bytes{0x21}, "", "!"},
      {"unknown keys ignored", target, R"({"later":1,"mode":420})", ipc::Bytes{0x21}, "", "!"},
      // Nothing below may create, empty or change the file.
      {"no path header", std::nullopt, std::nullopt, ipc::Bytes{0x21}, "missing file path",
       "hello"},
      {"path not UTF-8", "%FF", std::nullopt, ipc::Bytes{0x21}, "path is not a valid UTF-8",
       "hello"},
      {"traversal", at("docs/../docs/a.txt"), std::nullopt, ipc::Bytes{0x21}, kTraversal, "hello"},
      {"object body", target, std::nullopt, json{{"a", 1}}, unexpected, "hello"},
      {"string body", target, std::nullopt, json("hi"), unexpected, "hello"},
      {"byte out of range", target, std::nullopt, json{104, 105, 256},
       unexpected + ": element 2: invalid value: integer `256`, expected u8", "hello"},
      {"negative byte", target, std::nullopt, json{-1},
       unexpected + ": element 0: invalid value: integer `-1`, expected u8", "hello"},
      {"fraction", target, std::nullopt, json{1.5},
       unexpected + ": element 0: invalid type: floating point `1.5`, expected u8", "hello"},
      {"text element", target, std::nullopt, json{"x"},
       unexpected + ": element 0: invalid type: string \"x\", expected u8", "hello"},
      {"options not JSON", target, "{bad", ipc::Bytes{0x21},
       "invalid options header: key must be a string at line 1 column 2", "hello"},
      {"options not ASCII", target, "{\"append\":true}\xc3\xa9", ipc::Bytes{0x21},
       "invalid options header: not visible ASCII text", "hello"},
      {"options of the wrong shape", target, R"({"append":"yes"})", ipc::Bytes{0x21},
       "invalid options header: invalid type: string \"yes\", expected a boolean", "hello"},
      {"options not a record", target, "[]", ipc::Bytes{0x21},
       "invalid options header: invalid type: sequence, expected struct WriteFileOptions", "hello"},
      {"bad base directory", target, R"({"baseDir":99})", ipc::Bytes{0x21},
       "invalid options header: invalid value: 99, expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "
       "11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23",
       "hello"},
      {"create new over a file", target, R"({"createNew":true})", ipc::Bytes{0x21},
       "failed to open file at path: " + target + " with error: File exists (os error 17)",
       "hello"},
  };
  for (const Case& c : cases) {
    // Reset before each row so that an "append" row's "hello!" does not leak into the next.
    write_bytes("docs/a.txt", "hello");
    ipc::Headers headers;
    if (c.path) headers.add("path", *c.path);
    if (c.options) headers.add("Options", *c.options);
    // Header names are given here as "path" and "Options", in cases other than those used by the
    // helper.
    EXPECT_EQ(call("write_file", c.body, headers), c.answer.empty() ? kNull : failure(c.answer))
        << c.name;
    EXPECT_EQ(contents("docs/a.txt"), c.contents) << c.name;
  }

  // Creation follows the options; write_text_file is the same command.
  EXPECT_EQ(write_file(at("docs/new.txt"), ipc::Bytes{0x21}, R"({"create":false})"),
            failure("failed to open file at path: " + at("docs/new.txt") +
                    " with error: No such file or directory (os error 2)"));
  EXPECT_FALSE(stdfs::exists(at("docs/new.txt")));
  // A JSON array body works for write_text_file too: 0x41 is written as "A".
  EXPECT_EQ(write_file(at("docs/new.txt"), json{0x41}, std::nullopt, "write_text_file"), kNull);
  EXPECT_EQ(contents("docs/new.txt"), "A");
  EXPECT_EQ(write_file(at("docs/sub/x.txt"), ipc::Bytes{0x21}),
            failure("forbidden path: " + at("docs/sub/x.txt")));
  // A link leading out of the folder is refused even though its own name lies in docs, so secret
  // stays unchanged.
  EXPECT_EQ(write_file(at("docs/out"), ipc::Bytes{0x21}),
            failure("forbidden path: " + at("docs/out")));
  EXPECT_EQ(contents("secret/s.txt"), "secret");
}

// A whole-file write that fails at any step, after some bytes, at the flush or as it takes the
// file's place, leaves the old file as it was (a new one never appears) and no new file behind.
TEST_F(FsCommands, WriteFileThatFailsLeavesTheFileAsItWasAndNothingBeside) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  // 64 KiB of 0x6e, large enough that a failure after 5000 bytes falls in the middle of the body.
  const ipc::Bytes body(64 * 1024, 0x6e);
  using Step = fakes::FailingFileReplacer::Step;
  struct Case {
    std::string name;
    Step step;
    std::size_t bytes_before_failure;
  };
  const std::vector<Case> cases = {
      {"no byte written", Step::write, 0},
      {"after some bytes", Step::write, 5000},
      {"at the flush", Step::flush, 0},
      {"at the rename", Step::commit, 0},
  };
  // The listing before any write, compared after each failure to show that no partial or temporary
  // file is left.
  const std::set<std::string> before = names_in("docs");
  for (const Case& c : cases) {
    for (const char* command : {"write_file", "write_text_file"}) {
      // The three failure settings are set again for each case; the same setting is then tried on
      // an existing file and on a new one.
      files_.fail_at = c.step;
      files_.bytes_before_failure = c.bytes_before_failure;
      files_.error = "Input/output error (os error 5)";
      for (const char* name : {"docs/a.txt", "docs/new.txt"}) {
        EXPECT_EQ(write_file(at(name), body, std::nullopt, command),
                  failure("failed to write bytes to file at path: " + at(name) +
                          " with error: Input/output error (os error 5)"))
            << c.name << ", " << command << ", " << name;
      }
      // The old file keeps its content after every failing step, including a failure while it is
      // being put in place.
      EXPECT_EQ(contents("docs/a.txt"), "hello") << c.name << ", " << command;
      EXPECT_EQ(names_in("docs"), before) << c.name << ", " << command;
    }
  }

  // Nothing failing: the whole body, in its place.
  files_.fail_at = Step::none;
  EXPECT_EQ(write_file(at("docs/a.txt"), body), kNull);
  EXPECT_EQ(contents("docs/a.txt"), std::string(body.begin(), body.end()));
  EXPECT_EQ(names_in("docs"), before);
}

// A rename refused for who owns the file or how it is mounted (the seam's fake makes the system's
// rename answer EPERM, EBUSY or EXDEV): the file itself takes the whole content once it has been
// written and flushed beside it, and stays the same file. Any other refusal, or one for a new file,
// fails and leaves everything as it was; a failing write in place is answered with its failure.
TEST_F(FsCommands, WriteFileWhoseRenameIsRefusedForOwnerOrMountWritesTheFileInPlace) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  const std::string target = at("docs/a.txt");
  const std::set<std::string> before = names_in("docs");
  for (const int error : {EPERM, EBUSY, EXDEV}) {
    // The old content is longer than "new", so the in-place write must also cut the file down to
    // three bytes.
    write_bytes("docs/a.txt", "old content, longer than the new");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    struct stat old {};
    ASSERT_EQ(::stat(target.c_str(), &old), 0);
    files_.refuse_rename_with = error;
    EXPECT_EQ(write_file(target, ipc::Bytes{'n', 'e', 'w'}), kNull) << error;
    EXPECT_EQ(contents("docs/a.txt"), "new") << error;
    EXPECT_EQ(names_in("docs"), before) << error;
    struct stat now {};
    ASSERT_EQ(::stat(target.c_str(), &now), 0);
    // The same inode number proves the file was written in place and not replaced by a new one.
    EXPECT_EQ(now.st_ino, old.st_ino) << error;
    EXPECT_EQ(now.st_mode & 07777, 0640u) << error;
  }

  struct Case {
    int refusal;
    std::string name;
  };
  // ENOSPC and EIO are not refusals that allow writing in place, and a new file never falls back
  // to it, so each fails with the refusal's own text.
  for (const Case& c :
       std::vector<Case>{{ENOSPC, "docs/a.txt"}, {EIO, "docs/a.txt"}, {EPERM, "docs/new.txt"}}) {
    files_.refuse_rename_with = c.refusal;
    EXPECT_EQ(write_file(at(c.name), ipc::Bytes{'x'}),
              failure("failed to write bytes to file at path: " + at(c.name) +
                      " with error: " + platform::os_error_text(c.refusal)))
        << c.name << " " << c.refusal;
    // The content is still the "new" left by the last pass of the loop above, so the failures
    // changed nothing.
    EXPECT_EQ(contents("docs/a.txt"), "new") << c.refusal;
    EXPECT_EQ(names_in("docs"), before) << c.refusal;
  }

  files_.refuse_rename_with = EPERM;
  // The fallback itself fails; the error text expected is ENOSPC (os error 28).
  files_.fail_at = fakes::FailingFileReplacer::Step::write_in_place;
  EXPECT_EQ(write_file(target, ipc::Bytes{'x'}),
            failure("failed to write bytes to file at path: " + target +
                    " with error: No space left on device (os error 28)"));
  EXPECT_EQ(names_in("docs"), before);
}

// What a page can see of a replaced file stays: its permission bits (and owner and group where the
// process may set them), a link that led to it, a FIFO, the permissions of a new file.
TEST_F(FsCommands, WriteFileKeepsWhatThePageCanSeeOfTheFile) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  const std::string target = at("docs/a.txt");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // Only a process running as root may give a file another owner, so those checks run only then.
  const bool may_give_files_away = ::geteuid() == 0;
  if (may_give_files_away) {
    // 65534 is used as both owner and group, differing from the test's own, to show the write
    // keeps them.
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(write_file(target, ipc::Bytes{0x21}), kNull);
  EXPECT_EQ(contents("docs/a.txt"), "!");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (may_give_files_away) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }

  // Through a link the file it leads to is replaced; the link stays.
  stdfs::create_symlink("a.txt", at("docs/link"));
  EXPECT_EQ(write_file(at("docs/link"), ipc::Bytes{0x3f}), kNull);
  EXPECT_TRUE(stdfs::is_symlink(at("docs/link")));
  EXPECT_EQ(contents("docs/a.txt"), "?");

  // A new file is made as any new file in the folder is.
  EXPECT_EQ(write_file(at("docs/new.txt"), ipc::Bytes{0x21}), kNull);
  write_bytes("docs/plain.txt", "x");
  // A new file gets the same permissions as one created by ofstream in the same folder, so the
  // same umask applies to both.
  EXPECT_EQ(stdfs::status(at("docs/new.txt")).permissions(),
            stdfs::status(at("docs/plain.txt")).permissions());

  // A FIFO is written in place, to whoever reads it.
  const std::string pipe = at("docs/pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opening the read end with O_NONBLOCK succeeds without a writer and gives write_file's opening
  // a reader at the other end.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(write_file(pipe, ipc::Bytes{0x68, 0x69}), kNull);
  char got[3] = {};
  // Exactly the two written bytes arrive, and got's third zero byte ends the string for STREQ.
  EXPECT_EQ(::read(reader, got, sizeof got), 2);
  EXPECT_STREQ(got, "hi");
  ::close(reader);
  // Writing into the FIFO did not replace it with a regular file.
  EXPECT_TRUE(stdfs::is_fifo(pipe));

  // No temporary files are left: only the fixture's entries and the ones this test made.
  EXPECT_EQ(names_in("docs"), (std::set<std::string>{".env", "a.txt", "gone", "link", "new.txt",
                                                     "out", "outdir", "pipe", "plain.txt", "sub"}));
}

TEST_F(FsCommands, LineReaderLivesUntilTheEndOfItsFile) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), true));
  // CRLF line endings: "a\r\nb" must read back as "a" then "b", the last line without a newline.
  write_bytes("docs/lines.txt", "a\r\nb");
  const std::uint32_t lines = rid(call_path("read_text_file_lines", at("docs/lines.txt")));
  const json next = {{"rid", lines}};
  // A line answers its bytes followed by one 00 byte, so "a" is "61 00" and the "\r" is dropped.
  EXPECT_EQ(call("read_text_file_lines_next", next), "bytes 61 00");
  EXPECT_EQ(call("read_text_file_lines_next", next), "bytes 62 00");
  EXPECT_EQ(caller_->resources->size(), 1u);
  // The end of the file answers the single byte 01 and frees the handle, as the table's size going
  // from 1 to 0 shows.
  EXPECT_EQ(call("read_text_file_lines_next", next), "bytes 01");
  EXPECT_EQ(caller_->resources->size(), 0u);
  EXPECT_EQ(call("read_text_file_lines_next", next),
            failure("The resource id " + std::to_string(lines) + " is invalid."));

  // The encoding option chooses the line endings; in capitals it names none.
  write_bytes("docs/wide.txt", std::string("a\0\n\0b\0", 6));
  const json wide = {{"rid", rid(call_path("read_text_file_lines", at("docs/wide.txt"),
                                           {{"encoding", "utf-16le"}}))}};
  // With utf-16le the two-byte newline is consumed whole, so each line is its two bytes followed
  // by the 00 byte.
  EXPECT_EQ(call("read_text_file_lines_next", wide), "bytes 61 00 00");
  EXPECT_EQ(call("read_text_file_lines_next", wide), "bytes 62 00 00");
  EXPECT_EQ(call("read_text_file_lines_next", wide), "bytes 01");
  const json capitals = {{"rid", rid(call_path("read_text_file_lines", at("docs/wide.txt"),
                                               {{"encoding", "UTF-16LE"}}))}};
  // In capitals no encoding applies, so the split comes at the single 0x0a byte and the second
  // line begins with the 00 left over.
  EXPECT_EQ(call("read_text_file_lines_next", capitals), "bytes 61 00 00");
  EXPECT_EQ(call("read_text_file_lines_next", capitals), "bytes 00 62 00 00");

  // A read that fails is a failure, never an empty line, and the reader stays for a retry.
  const std::uint32_t folder = rid(call_path("read_text_file_lines", at("docs/sub")));
  const std::string read_error = failure("failed to read file as text at path: " + at("docs/sub") +
                                         " with error: Is a directory (os error 21)");
  EXPECT_EQ(call("read_text_file_lines_next", json{{"rid", folder}}), read_error);
  EXPECT_EQ(call("read_text_file_lines_next", json{{"rid", folder}}), read_error);
  // The removal succeeds, which proves the reader stayed registered with the line_reader kind
  // after both failures.
  EXPECT_TRUE(caller_->resources->remove(folder, ipc::ResourceKind::line_reader));

  // encoding must be a string; a number is refused while the options are read.
  EXPECT_EQ(call_path("read_text_file_lines", at("docs/a.txt"), {{"encoding", 16}}),
            invalid_args("options", "read_text_file_lines",
                         "invalid type: integer `16`, expected a string"));
}

// Opening is synchronous on the main thread: a FIFO without a peer must not make it wait.
TEST_F(FsCommands, SpecialFilesNeverHoldTheMainThread) {
  ASSERT_TRUE(scope_.admit_folder(at("docs"), false));
  const std::string pipe = at("docs/pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string command;
    json options;
    std::string expected_prefix;
  };
  // Writing needs a reader at the other end, so it comes before the cases that open one.
  const std::vector<Case> cases = {
      {"open",
       {{"read", false}, {"write", true}},
       failure("failed to open file at path: " + pipe +
               " with error: No such device or address (os error 6)")},
      {"exists", nullptr, "json true"},
      {"open", nullptr, "json "},
      {"read_text_file_lines", nullptr, "json "},
  };
  for (const Case& c : cases) {
    // c is captured by reference, so a timed-out call is awaited before continuing and the thread
    // never outlives its case.
    auto answer =
        std::async(std::launch::async, [&] { return call_path(c.command, pipe, c.options); });
    // Five seconds gives the call time to finish when it does not block; one that is still running
    // is taken to be blocked on the FIFO.
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Release the blocked opening so that the test can end, then report it.
      const int peer = ::open(pipe.c_str(), O_RDWR);
      answer.wait();
      ::close(peer);
      ADD_FAILURE() << c.command << " " << c.options.dump() << " waited for the FIFO's other end";
      continue;
    }
    const std::string got = answer.get();
    EXPECT_TRUE(got.starts_with(c.expected_prefix))
        << c.command << " " << c.options.dump() << ": " << got;
  }
}

// The fs global scope as a capability could grant it: entries with path variables, a denial.
TEST_F(FsCommands, GlobalScopeEntriesAllowAndDenyBesideTheUsersPicks) {
  // Builds one scope entry as a map with a "path" key, the form the fs scope reads.
  auto scope_entry = [](std::string path) {
    acl::ScopeValue::Map map;
    map.emplace("path", acl::ScopeValue{std::move(path)});
    return acl::ScopeValue{std::move(map)};
  };
  acl::ResolvedAccess access;
  access.global_scopes.emplace(
      "fs", acl::GrantedScope{{scope_entry("$TEMP/docs/**")}, {scope_entry("$TEMP/docs/sub/*")}});
  const acl::AccessAuthority authority({}, std::move(access));
  // Replaces the fixture's authority for the rest of this test; authority must stay alive while it
  // is registered.
  services_.provide<const acl::AccessAuthority>(&authority);

  // The global grant admits a.txt although scope_ holds no pick.
  EXPECT_EQ(call_path("exists", at("docs/a.txt")), "json true");  // nothing picked: the grant
  EXPECT_EQ(call_path("exists", at("docs/sub/x.txt")),
            failure("forbidden path: " + at("docs/sub/x.txt")));
  EXPECT_EQ(call_path("exists", at("secret/s.txt")),
            failure("forbidden path: " + at("secret/s.txt")));
  // Admitting the file through scope_ does not lift the global denial.
  ASSERT_TRUE(scope_.admit_file(at("docs/sub/x.txt")));  // a denial outweighs a pick
  EXPECT_EQ(call_path("exists", at("docs/sub/x.txt")),
            failure("forbidden path: " + at("docs/sub/x.txt")));

  acl::ResolvedAccess broken;
  // The entry is a bare string instead of a map, so the scope cannot be read.
  broken.global_scopes.emplace("fs", acl::GrantedScope{{acl::ScopeValue{std::string("x")}}, {}});
  const acl::AccessAuthority broken_authority({}, std::move(broken));
  services_.provide<const acl::AccessAuthority>(&broken_authority);
  // The scope is injected, so its failure comes before that of any argument.
  EXPECT_EQ(
      call("exists", json::object()),
      failure("error deserializing scope: invalid type: string \"x\", expected struct Entry"));
}

}  // namespace
}  // namespace orvel::sets::fs
