#include "sets/fs/fs_set.h"

namespace orvel::sets::fs {

shell::ServiceSet fs_set() {
  return shell::ServiceSet{.name = "fs"};
}

}  // namespace orvel::sets::fs
