#include "startup/run.h"

#include <exception>

#include "bridge/wrong_key_report.h"
#include "platform/os_file.h"
#include "platform/process.h"
#include "sets/dialog/dialog_set.h"
#include "sets/fs/fs_set.h"
#include "sets/opener/opener_set.h"
#include "sets/shell/shell_set.h"
#include "shell/app.h"
#include "startup/setup_hook.h"
#include "support/panic.h"

namespace orvel::startup {
namespace {

constexpr support::PanicSite kRunLoopSite{"src\\lib", 99, 10};
constexpr std::string_view kContextFailedLine =
    "the generated Wevra `Context` panicked during creation\n";

// Panic reports go to the process's standard error with the system's thread ids.
void write_panic_report(std::string_view report) {
  (void)platform::write_stderr(report);
}

// Whatever way the process ends while its code runs: whole-file writes still in progress lose
// their new files, so that none is left behind, and a count of wrong invoke keys that is still
// waiting for its line gets it.
void exit_cleanup() noexcept {
  platform::abandon_file_replacements();
  bridge::process_wrong_key_report().flush();
}

// The end of a run: the exit cleanup, then the process ends at once.
[[noreturn]] void end_process(int status) {
  platform::exit_process(status);
}

}  // namespace

shell::AppBuilder startup_builder() {
  shell::AppBuilder builder;  // draws the invoke key
  builder.add_service_set(sets::dialog::dialog_set());
  builder.add_service_set(sets::fs::fs_set());
  builder.add_service_set(sets::shell::shell_set());
  builder.add_service_set(sets::opener::opener_set(
      {.open_links_on_click = true, .scope = &sets::opener::scope_from_authority}));
  builder.set_setup_hook(&setup_main_webview);
  return builder;
}

void run(const StartupDeps& deps) {
  shell::AppBuilder builder = startup_builder();
  for (const auto& set : deps.extra_sets) builder.add_service_set(set);

  context::EmbeddedAssets assets;  // the front end is remote: nothing is embedded
  auto context = build_context_on_thread(deps.build_context, std::move(assets));
  if (!context) {
    if (auto written = platform::write_stderr(kContextFailedLine); !written) {
      support::panic("failed printing to stderr: " + written.error().message);
    }
    platform::exit_process(101);
  }

  // The process ends as soon as the loop has ended, from inside the run loop: nothing is torn down,
  // so commands still running on the workers end with it.
  auto outcome = shell::run_app(std::move(builder), std::move(*context), deps.make_windowing,
                                deps.platform, &end_process);
  if (!outcome) {
    support::panic("error while running Orvel desktop: " + outcome.error().message, kRunLoopSite);
  }
  end_process(outcome.value());
}

int main_entry(const StartupDeps& deps) {
  support::set_panic_output(
      {.thread_id = &platform::current_thread_id, .write = &write_panic_report});
  support::set_current_thread_name("main");
  platform::set_exit_cleanup(&exit_cleanup);
  platform::prepare_process();
  try {
    run(deps);
    return 0;
  } catch (const support::Panic&) {
  } catch (const std::exception& error) {
    try {
      support::panic(error.what());
    } catch (const support::Panic&) {
    }
  }
  // A fatal stop unwound start-up (the window shell is torn down by now); the process ends with
  // main's return.
  platform::run_exit_cleanup();
  return 101;
}

}  // namespace orvel::startup
