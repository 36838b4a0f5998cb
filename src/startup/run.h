#pragma once

#include <vector>

#include "platform/windowing.h"
#include "shell/app.h"
#include "shell/app_builder.h"
#include "startup/context_thread.h"

namespace orvel::startup {

// What start-up takes from outside: the context build (the compiled-in one in the product) and the
// windowing layer of the platform.
struct StartupDeps {
  ContextBuilder build_context;
  platform::WindowingFactory make_windowing;
  shell::PlatformServices platform;
  // Registered after the product's sets; only the end-to-end test build gives any.
  std::vector<ipc::ServiceSet> extra_sets;
};

// The application builder as start-up fills it: the dialog, file-system, shell and opener sets in
// that order, and the set-up hook of this application.
[[nodiscard]] shell::AppBuilder startup_builder();

// Start-up: the builder with its service sets and set-up hook, the context built on its own thread,
// then the run loop. Ends the process itself: with the loop's exit code, or with status 101 after a
// fatal stop that does not unwind (a failed context build).
void run(const StartupDeps& deps);

// The process entry: sends panic reports to standard error with the system's thread ids, names the
// main thread, runs start-up and turns a panic that leaves it into status 101. Every end of the
// process that runs code runs the exit cleanup first (platform::set_exit_cleanup): the new files
// of whole-file writes still in progress are removed and a pending count of wrong invoke keys is
// written.
[[nodiscard]] int main_entry(const StartupDeps& deps);

}  // namespace orvel::startup
