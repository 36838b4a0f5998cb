// A whole-file write keeps the file the user had, as the plain write (open with truncation, write)
// does: its other names, its owner and group, its ACL and its extended attributes. Each case is
// made twice on an ext4 file system of the test's own; the program, run as an ordinary user
// without capabilities, writes one copy with write_file, the same user writes the other the plain
// way, and both must end up the same, and the same as before but for the content.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/ext4_image.h"
#include "common/extended_attributes.h"
#include "common/lock_holder.h"
#include "common/missing_tool.h"
#include "harness/app_process.h"
#include "harness/drag_files.h"
#include "harness/http_server.h"
#include "harness/other_user.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr uid_t kWriter = 65534;  // nobody, who runs the program
constexpr gid_t kWriterGroup = 65534;
constexpr gid_t kTeam = 4301;  // a group the writer is in
constexpr uid_t kColleague = 4242;
constexpr gid_t kOtherTeam = 4302;  // a group the writer is not in
constexpr std::size_t kSize = 8192;
constexpr char kFill = 'n';

void run(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
      out.append(chunk, got);
    }
    ::pclose(pipe);
  }
  return out;
}

void make_file(const fs::path& path, uid_t owner, gid_t group, mode_t mode) {
  std::ofstream(path) << "the old content";
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void set_attribute(const fs::path& path, const std::string& name, const std::string& value) {
  ASSERT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
      << name << " on " << path;
}

// A child process of `uid`, `gid` and `groups`, without capabilities, answers `work`'s exit
// status. Only before the test starts threads of its own.
int as_user(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
            const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      ::_exit(100);
    }
    ::_exit(work());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The plain write: the file opened with truncation and written, as the writer.
int plain_write(const fs::path& path) {
  return as_user(kWriter, kWriterGroup, {kTeam}, [&path] {
    const int file = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    const std::string content(kSize, kFill);
    const bool written = file >= 0 && ::write(file, content.data(), content.size()) ==
                                          static_cast<ssize_t>(content.size());
    return written && ::close(file) == 0 ? 0 : 1;
  });
}

// Whether the owner of `path` may still open it for writing.
bool owner_may_write(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && as_user(status.st_uid, status.st_gid, {}, [&path] {
                                                 const int file = ::open(path.c_str(), O_WRONLY);
                                                 return file >= 0 && ::close(file) == 0 ? 0 : 1;
                                               }) == 0;
}

// One name of a file as its user sees it.
struct NameLook {
  std::string content;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  nlink_t links = 0;
  std::string acl;                                // as getfacl shows it, with the effective rights
  std::map<std::string, std::string> attributes;  // every extended attribute, the ACL's too
  bool operator==(const NameLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const NameLook& look) {
  out << "owner " << look.owner << ", group " << look.group << ", mode " << std::oct << look.mode
      << std::dec << ", links " << look.links << ", " << look.content.size() << " bytes\n"
      << look.acl << "attributes:";
  for (const auto& [name, value] : look.attributes)
    out << " " << name << " (" << value.size() << ")";
  return out << "\n";
}

ino_t inode_of(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Every name in a case's folder.
using Look = std::map<std::string, NameLook>;

Look look_of(const fs::path& folder) {
  Look look;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::path& path = entry.path();
    NameLook& name = look[path.filename().string()];
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) continue;
    std::ifstream in(path, std::ios::binary);
    name.content.assign(std::istreambuf_iterator<char>(in), {});
    name.owner = status.st_uid;
    name.group = status.st_gid;
    name.mode = status.st_mode & 07777;
    name.links = status.st_nlink;
    name.acl = output_of("getfacl --omit-header --numeric --absolute-names -- '" + path.string() +
                         "' 2>&1");
    name.attributes = tests::extended_attributes(path);
  }
  return look;
}

// The same look with every name holding the written content.
Look written(Look look) {
  for (auto& [name, file] : look) file.content = std::string(kSize, kFill);
  return look;
}

// A file capability, which anyone may read and only a process with CAP_SETFCAP may set.
std::string file_capability() {
  vfs_cap_data capability{};
  capability.magic_etc = VFS_CAP_REVISION_2;
  capability.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
  return {reinterpret_cast<const char*>(&capability), XATTR_CAPS_SZ_2};
}

struct Case {
  std::string name;
  // Makes the case's "file" (and what else it needs) in `folder`, which the writer owns, mode 0755.
  std::function<void(const fs::path& folder)> make;
  // Whether write_file gives the file a new file's place, or writes it in place.
  bool replaced;
  // Extended attributes that any write of the writer takes away (the system's rule).
  std::set<std::string> removed_by_writing = {};
  std::string command = "write_file";
};

void two_names(const fs::path& folder) {
  make_file(folder / "file", kWriter, kWriterGroup, 0644);
  fs::create_hard_link(folder / "file", folder / "other name");
}

const std::string kAcl = "u::rw-,u:4242:rw-,g::r--,g:4302:r--,m::rw-,o::---";

std::vector<Case> cases() {
  return {
      {"a file of the writer's own",
       [](const fs::path& folder) { make_file(folder / "file", kWriter, kWriterGroup, 0640); },
       true},
      {"two names", two_names, false},
      {"two names, write_text_file", two_names, false, {}, "write_text_file"},
      {"user attributes",
       [](const fs::path& folder) {
         make_file(folder / "file", kWriter, kWriterGroup, 0644);
         set_attribute(folder / "file", "user.origin", "https://example.test/report");
         set_attribute(folder / "file", "user.bytes", std::string("\0\x01\xff", 3));
       },
       true},
      {"an ACL",
       [](const fs::path& folder) {
         make_file(folder / "file", kWriter, kTeam, 0660);
         run("setfacl -m " + kAcl + " '" + (folder / "file").string() + "'");
       },
       true},
      {"a folder's default ACL, a file without one",
       [](const fs::path& folder) {
         make_file(folder / "file", kWriter, kWriterGroup, 0644);
         run("setfacl -d -m u:4242:rwx '" + folder.string() + "'");
       },
       true},
      {"a colleague's file in a setgid team folder",
       [](const fs::path& folder) {
         ASSERT_EQ(::chown(folder.c_str(), kColleague, kTeam), 0);
         ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
         make_file(folder / "file", kColleague, kTeam, 0664);
       },
       false},
      {"another user's file granted through an ACL entry",
       [](const fs::path& folder) {
         make_file(folder / "file", kColleague, kOtherTeam, 0640);
         run("setfacl -m u:65534:rw- '" + (folder / "file").string() + "'");
       },
       false},
      {"an attribute the writer may read but not set",
       [](const fs::path& folder) {
         make_file(folder / "file", kWriter, kWriterGroup, 0755);
         set_attribute(folder / "file", "security.capability", file_capability());
       },
       false,
       {"security.capability"}},
  };
}

std::string query_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
    out += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : escaped;
  }
  return out;
}

// The program, as `user`, with `folder` dropped on its window, writes each of `paths` with its
// case's command (fs_write.html); the outcome of each: "ok" or the failure text.
std::vector<std::string> write_files_as(const OtherUser& user, const fs::path& folder,
                                        const std::vector<fs::path>& paths,
                                        const std::vector<Case>& cases, std::string& log) {
  json plan = json::array();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    plan.push_back({{"path", paths[i].string()},
                    {"size", kSize},
                    {"fill", kFill},
                    {"command", cases[i].command}});
  }
  LoopbackServer server;
  server.serve_page("/dashboard/", "fs_write.html");
  const auto ok = [](const HttpRequest&) { return HttpResponse{.body = "ok"}; };
  server.route("/writing", ok);
  server.route("/report", ok);
  AppProcess app(user.options(server.url("/dashboard/?probe=" + query_text(paths.front()) +
                                         "&plan=" + query_text(plan.dump()))));
  XDisplay display;
  std::vector<std::string> outcomes;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  // The ordinary user's lack of capabilities, as the system shows it.
  const std::string status =
      output_of("grep -E '^Cap(Eff|Prm)' /proc/" + std::to_string(app.pid()) + "/status");
  if (status != "CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\n") {
    log = "the program has capabilities:\n" + status;
    return outcomes;
  }
  if (!window || drag_files_to(600, 400, {folder.string()}) != 0) {
    log = "no window or no drop\n" + app.stderr_text();
    return outcomes;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto report = server.wait_for("/report", 60s);
    if (!report) break;
    const json outcome = json::parse(report->body);
    outcomes.push_back(outcome.contains("ok") ? "ok" : outcome.value("error", report->body));
  }
  app.terminate();
  if (app.wait_exit(20s) != 0) log = "the program did not end well\n";
  log += app.stderr_text();
  return outcomes;
}

// A folder of its own below the temporary folder, with an ext4 image mounted at "mnt" that has
// ACLs and user attributes whatever the temporary folder's file system has. The image is unmounted
// and the folder removed when the value goes.
struct Scratch {
  struct Removed {
    fs::path path;
    ~Removed() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static fs::path made_folder() {
    std::string pattern =
        (fs::canonical(fs::temp_directory_path()) / "orvel-keeps-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    fs::create_directory(fs::path(pattern) / "mnt");
    return pattern;
  }

  Removed removed{made_folder()};  // first made, last gone: after the unmount
  fs::path root = removed.path;
  fs::path mounted = root / "mnt";
  tests::Ext4Image disk{root / "ext4.img", mounted, 64 << 20};
};

TEST(FsWriteKeeps, AWholeFileWriteKeepsWhatThePlainWriteKeeps) {
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to own files as other users)");
  if (output_of("command -v getfacl setfacl").empty()) ORVEL_MISSING_TOOL("getfacl (acl)");
  const Scratch scratch;
  if (!scratch.disk.missing().empty()) ORVEL_MISSING_TOOL(scratch.disk.missing());
  const fs::path& mounted = scratch.mounted;
  for (const fs::path& folder : {scratch.root, mounted}) {
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  }

  // Each case twice: one copy for write_file, one for the plain write.
  const std::vector<Case> all = cases();
  std::vector<fs::path> targets;
  std::vector<Look> before;
  for (const char* copy : {"write_file", "plain"}) {
    fs::create_directory(mounted / copy);
    for (std::size_t i = 0; i < all.size(); ++i) {
      const fs::path folder = mounted / copy / std::to_string(i);
      fs::create_directory(folder);
      ASSERT_EQ(::chown(folder.c_str(), kWriter, kWriterGroup), 0);
      all[i].make(folder);
      if (HasFatalFailure()) return;
      if (std::string(copy) == "write_file") {
        targets.push_back(folder / "file");
        before.push_back(look_of(folder));
      }
    }
  }
  std::vector<ino_t> inodes;
  for (const fs::path& target : targets) inodes.push_back(inode_of(target));
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(plain_write(mounted / "plain" / std::to_string(i) / "file"), 0) << all[i].name;
  }

  const OtherUser writer(kWriter, kWriterGroup, {kTeam});
  std::string log;
  const auto outcomes = write_files_as(writer, mounted / "write_file", targets, all, log);
  ASSERT_EQ(outcomes.size(), all.size()) << log;

  for (std::size_t i = 0; i < all.size(); ++i) {
    const Case& c = all[i];
    EXPECT_EQ(outcomes[i], "ok") << c.name;
    const Look by_write_file = look_of(targets[i].parent_path());
    const Look by_plain_write = look_of(mounted / "plain" / std::to_string(i));
    EXPECT_EQ(by_write_file, by_plain_write) << c.name;
    Look expected = written(before[i]);
    for (auto& [name, file] : expected) {
      for (const std::string& attribute : c.removed_by_writing) file.attributes.erase(attribute);
    }
    EXPECT_EQ(by_write_file, expected) << c.name;
    EXPECT_EQ(inode_of(targets[i]) != inodes[i], c.replaced)
        << c.name << (c.replaced ? ": written in place" : ": replaced by a new file");
    for (const auto& [name, file] : by_write_file) {
      EXPECT_TRUE(owner_may_write(targets[i].parent_path() / name)) << c.name << ": " << name;
    }
  }
}

// Another program's advisory lock on a file holds across a write of it, as across the plain write.
// A process holds a flock on one file and an fcntl lock on another; the program, run as an
// ordinary user, writes them with write_file while the same user writes copies of them the plain
// way, each copy locked the same way. Afterwards, for every file, a third program does not get the
// lock while its holder keeps it, and the holder's update under its lock lands in the file the
// name leads to, which is still the file it locked.
TEST(FsWriteKeeps, AnotherProgramsLockOnTheFileHoldsAndItsUpdateLands) {
  if (::geteuid() != 0) ORVEL_MISSING_TOOL("the superuser (to run the program as another user)");
  using Kind = tests::LockHolder::Kind;
  const std::vector<std::pair<std::string, Kind>> kinds = {{"flock", Kind::flock_exclusive},
                                                           {"fcntl", Kind::fcntl_write}};
  const Scratch::Removed scratch{Scratch::made_folder()};
  ASSERT_FALSE(scratch.path.empty());
  ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
  std::vector<fs::path> targets;
  std::vector<fs::path> plain;
  for (const char* copy : {"write_file", "plain"}) {
    fs::create_directory(scratch.path / copy);
    ASSERT_EQ(::chown((scratch.path / copy).c_str(), kWriter, kWriterGroup), 0);
    for (const auto& [name, kind] : kinds) {
      const fs::path file = scratch.path / copy / name;
      make_file(file, kWriter, kWriterGroup, 0644);
      (std::string(copy) == "plain" ? plain : targets).push_back(file);
    }
  }
  // Before any thread of the test starts: the holders are forked.
  std::vector<std::unique_ptr<tests::LockHolder>> holders;
  std::vector<ino_t> inodes;
  for (const auto& files : {targets, plain}) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      holders.push_back(std::make_unique<tests::LockHolder>(files[i], kinds[i].second));
      ASSERT_TRUE(holders.back()->holds()) << files[i];
      inodes.push_back(inode_of(files[i]));
    }
  }
  for (const fs::path& file : plain) EXPECT_EQ(plain_write(file), 0) << file;
  const OtherUser writer(kWriter, kWriterGroup, {});
  std::string log;
  const std::vector<Case> commands(targets.size(), Case{.name = "locked", .replaced = false});
  const auto outcomes = write_files_as(writer, scratch.path / "write_file", targets, commands, log);
  ASSERT_EQ(outcomes.size(), targets.size()) << log;
  for (const std::string& outcome : outcomes) EXPECT_EQ(outcome, "ok");

  const std::string updated = "UPDATED!" + std::string(kSize - 8, kFill);
  std::size_t next = 0;
  for (const auto& files : {targets, plain}) {
    for (std::size_t i = 0; i < kinds.size(); ++i, ++next) {
      const fs::path& file = files[i];
      const Kind kind = kinds[i].second;
      EXPECT_FALSE(tests::third_gets_lock(file, kind)) << file << ": the lock no longer holds";
      ASSERT_TRUE(holders[next]->update()) << file;
      EXPECT_FALSE(tests::third_gets_lock(file, kind)) << file << ": the lock no longer holds";
      EXPECT_TRUE(holders[next]->end()) << file;
      std::ifstream in(file, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), updated)
          << file << ": the holder's update was lost";
      EXPECT_EQ(inode_of(file), inodes[next]) << file;
    }
  }
  EXPECT_EQ(look_of(scratch.path / "write_file"), look_of(scratch.path / "plain"));
}

}  // namespace
}  // namespace orvel::e2e
