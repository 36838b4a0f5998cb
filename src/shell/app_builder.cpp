/*
 * Gathers start-up input: a fresh invoke key, service sets unique by name, and a set-up hook
 * defaulting to success.
 */
#include "shell/app_builder.h"

#include <algorithm>

#include "shell/invoke_key.h"

namespace orvel::shell {

AppBuilder::AppBuilder()
    : invoke_key_(generate_invoke_key()),
      setup_hook_([](App&) { return support::Status(support::Unit{}); }) {}

void AppBuilder::add_service_set(ipc::ServiceSet set) {
  std::erase_if(service_sets_, [&](const ipc::ServiceSet& s) { return s.name == set.name; });
  service_sets_.push_back(std::move(set));
}

SetupHook AppBuilder::take_setup_hook() {
  SetupHook hook = std::move(setup_hook_);
  // A second take then yields an empty hook.
  setup_hook_ = nullptr;
  return hook;
}

}  // namespace orvel::shell
