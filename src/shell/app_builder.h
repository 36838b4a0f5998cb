#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/service_set.h"
#include "support/result.h"

namespace orvel::shell {

class App;

// Runs once, on the main thread, after the configured windows exist.
using SetupHook = std::function<support::Status(App&)>;

// What start-up fills before it hands the application to the run loop.
class AppBuilder {
 public:
  // Draws the invoke key.
  AppBuilder();

  // Replaces any earlier set of the same name, then appends.
  void add_service_set(ipc::ServiceSet set);
  void set_setup_hook(SetupHook hook) { setup_hook_ = std::move(hook); }

  [[nodiscard]] const std::vector<ipc::ServiceSet>& service_sets() const { return service_sets_; }
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }

  // Taken by the run loop.
  [[nodiscard]] SetupHook take_setup_hook();
  [[nodiscard]] std::vector<ipc::ServiceSet> take_service_sets() {
    return std::move(service_sets_);
  }

 private:
  std::string invoke_key_;
  std::vector<ipc::ServiceSet> service_sets_;
  SetupHook setup_hook_;
};

}  // namespace orvel::shell
