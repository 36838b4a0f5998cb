/*
 * Reads the click settings by running a helper on the display that writes two integers, time then
 * distance, into a fresh temporary file, then reading them back.
 */
#include "harness/toolkit_settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "harness/app_process.h"

namespace orvel::e2e {

ClickSettings toolkit_click_settings(const std::string& display) {
  char path[] = "/tmp/orvel-e2e-click-settings-XXXXXX";
  const int file = ::mkstemp(path);
  if (file < 0) throw std::runtime_error("mkstemp");
  ::close(file);
  AppProcess reader(
      {.env = {{"DISPLAY", display}}, .program = ORVEL_E2E_TOOLKIT_SETTINGS, .arguments = {path}});
  const auto status = reader.wait_exit(std::chrono::seconds(30));
  int time = -1;
  int distance = -1;
  // A missing or unreadable number leaves its -1, which the check below rejects, as it does a
  // nonzero exit status.
  std::ifstream(path) >> time >> distance;
  ::unlink(path);
  if (status != 0 || time < 0 || distance < 0)
    throw std::runtime_error("cannot read the toolkit's click settings: " + reader.stderr_text());
  return {.time = std::chrono::milliseconds(time), .distance = distance};
}

}  // namespace orvel::e2e
