#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.h"
#include "platform/windowing.h"
#include "shell/app_builder.h"

namespace orvel::shell {

// The running application: the context, the windowing layer and the windows it created.
class App final : public platform::WindowEvents {
 public:
  App(AppBuilder builder, context::AppContext context,
      std::unique_ptr<platform::Windowing> windowing);

  // The loop's first pass: creates the configured windows, sets up the asset source, runs the
  // set-up hook. A failure is a fatal stop ("Failed to setup app: ...").
  void first_ready();

  [[nodiscard]] const context::AppContext& context() const { return context_; }
  [[nodiscard]] platform::Windowing& windowing() { return *windowing_; }
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
  [[nodiscard]] const std::vector<ServiceSet>& service_sets() const { return service_sets_; }
  [[nodiscard]] platform::NativeWindow* window(std::string_view label);

  // Creates one window with its web view from its settings.
  [[nodiscard]] support::Status create_window(const context::WindowSettings& settings);

  void window_destroyed(std::string_view label) override;

 private:
  std::string invoke_key_;
  std::vector<ServiceSet> service_sets_;
  SetupHook setup_hook_;
  context::AppContext context_;
  std::unique_ptr<platform::Windowing> windowing_;
  std::map<std::string, std::unique_ptr<platform::NativeWindow>, std::less<>> windows_;
};

// Runs the application until its event loop ends and returns the loop's exit code. Fails, without
// running the set-up hook, when the windowing layer cannot be made.
[[nodiscard]] support::Result<int> run_app(AppBuilder builder, context::AppContext context,
                                           const platform::WindowingFactory& make_windowing);

}  // namespace orvel::shell
