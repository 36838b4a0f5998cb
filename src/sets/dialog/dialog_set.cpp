#include "sets/dialog/dialog_set.h"

namespace orvel::sets::dialog {

shell::ServiceSet dialog_set() {
  return shell::ServiceSet{.name = "dialog"};
}

}  // namespace orvel::sets::dialog
