#include "sets/dialog/dialog_set.h"

#include <string>

#include "embedded_text.h"

namespace orvel::sets::dialog {

shell::ServiceSet dialog_set() {
  // The page's alert and confirm go to the native message dialogs.
  return shell::ServiceSet{.name = "dialog",
                           .page_script = std::string(embedded::service_sets_dialog_js)};
}

}  // namespace orvel::sets::dialog
