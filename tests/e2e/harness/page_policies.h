#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvel::e2e {

// The policy of a front end that lets its page fetch only from its own origin: the bridge scheme is
// blocked, so the page's calls go as messages and their answers come back as scripts. It forbids
// eval too, which the shell's scripts must not need.
inline const std::vector<std::pair<std::string, std::string>> kBlockingPolicy = {
    {"Content-Security-Policy", "connect-src 'self'; script-src 'self' 'unsafe-inline'"}};

}  // namespace orvel::e2e
