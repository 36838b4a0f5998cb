#include "context/build_context.h"
#include "platform/gtk/gtk_windowing.h"
#include "startup/run.h"

int main(int /*argc*/, char** /*argv*/) {
  // No argument is interpreted.
  return orvel::startup::main_entry({
      .build_context = &orvel::context::build_context,
      .make_windowing = [] { return orvel::platform::gtk::make_windowing(); },
  });
}
