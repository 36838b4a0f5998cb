#pragma once

#include <string>

namespace orvel::shell {

// A named group of native commands offered to the page. The builder keeps them in registration
// order, which is also their set-up order and the order of their page scripts.
struct ServiceSet {
  std::string name;
};

}  // namespace orvel::shell
