/*
 * Prepares a private home for the test build under another account and the options that launch it
 * there. The constructor creates a temporary folder with four XDG subfolders and, when XAUTHORITY
 * is set, a copy of that file, then gives the whole tree to the given uid and gid. The destructor
 * deletes the tree. `options` points the child's environment at the tree and wraps the test build
 * in setpriv with those ids, so it must be called while this object lives.
 */
#include "harness/other_user.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace orvel::e2e {

namespace fs = std::filesystem;

OtherUser::OtherUser(uid_t uid, gid_t gid, std::vector<gid_t> groups)
    : uid_(uid), gid_(gid), groups_(std::move(groups)) {
  std::string pattern = (fs::canonical(fs::temp_directory_path()) / "orvel-user-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX inside the buffer, so `pattern` then holds the created
  // folder's path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  home_ = pattern;
  for (const char* sub : {"data", "config", "cache", "runtime"}) fs::create_directory(home_ / sub);
  if (const char* key = std::getenv("XAUTHORITY")) fs::copy_file(key, home_ / "Xauthority");
  for (const auto& entry : fs::recursive_directory_iterator(home_)) {
    // lchown changes a symlink itself, not its target. The iterator never yields `home_` itself,
    // which is why the chown follows.
    if (::lchown(entry.path().c_str(), uid_, gid_) != 0) throw std::runtime_error("lchown");
  }
  if (::chown(home_.c_str(), uid_, gid_) != 0) throw std::runtime_error("chown");
  // Leaves the runtime folder at owner-only access (0700), whatever the umask gave it.
  fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

OtherUser::~OtherUser() {
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

AppProcess::Options OtherUser::options(const std::string& frontend_url) const {
  AppProcess::Options options{.frontend_url = frontend_url, .program = "/usr/bin/setpriv"};
  options.env["HOME"] = home_.string();
  options.env["XDG_DATA_HOME"] = (home_ / "data").string();
  options.env["XDG_CONFIG_HOME"] = (home_ / "config").string();
  options.env["XDG_CACHE_HOME"] = (home_ / "cache").string();
  options.env["XDG_RUNTIME_DIR"] = (home_ / "runtime").string();
  if (fs::exists(home_ / "Xauthority")) options.env["XAUTHORITY"] = (home_ / "Xauthority").string();
  std::string groups;
  // For example, groups {10, 20} give "10,20". An empty list leads to --clear-groups, so the child
  // inherits no supplementary groups.
  for (const gid_t group : groups_) groups += (groups.empty() ? "" : ",") + std::to_string(group);
  options.arguments = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                       groups.empty() ? "--clear-groups" : "--groups=" + groups, "--",
                       ORVEL_E2E_APP};
  return options;
}

}  // namespace orvel::e2e
