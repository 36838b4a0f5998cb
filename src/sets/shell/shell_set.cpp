#include "sets/shell/shell_set.h"

namespace orvel::sets::shell {

orvel::shell::ServiceSet shell_set() {
  return orvel::shell::ServiceSet{.name = "shell"};
}

}  // namespace orvel::sets::shell
