#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/app_process.h"

namespace orvel::e2e {

// The test build run as an ordinary account would run it: another user id, its group and
// `groups` besides, and no capabilities (setpriv changes the ids of the superuser's child, which
// leaves it none). It gets home folders of its own that this user owns, and a copy of the
// display's key. Making it needs the superuser.
class OtherUser {
 public:
  OtherUser(uid_t uid, gid_t gid, std::vector<gid_t> groups);
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  // Options that start the test build as this user, on `frontend_url`.
  [[nodiscard]] AppProcess::Options options(const std::string& frontend_url) const;

 private:
  uid_t uid_;
  gid_t gid_;
  std::vector<gid_t> groups_;
  std::filesystem::path home_;
};

}  // namespace orvel::e2e
