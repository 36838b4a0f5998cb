#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/command.h"
#include "ipc/origin.h"
#include "support/thread_pool.h"

namespace orvel::ipc {

// A set as the dispatcher finds it: its registered name and its commands.
struct RegisteredSet {
  std::string name;
  CommandTable commands;
};

// The access check's answer for one call.
struct AccessDecision {
  bool granted = false;               // a grant matched
  bool app_commands_checked = false;  // the application's own commands need grants too
};

// Matches a call against the grants: (command key, window label, web-view label, origin).
using AccessCheck = std::function<AccessDecision(std::string_view, std::string_view,
                                                 std::string_view, const CallOrigin&)>;

inline constexpr std::string_view kChannelFetchCommand = "plugin:__WEVRA_CHANNEL__|fetch";

// The command surface: decides local or remote, checks access, finds the set and runs the command,
// synchronously here or on the worker pool. Every call gets exactly one answer.
class Dispatcher {
 public:
  Dispatcher(OriginClassifier origins, AccessCheck access, std::vector<RegisteredSet> sets,
             const Services& services, support::ThreadPool& pool);

  // Runs on the main thread. The invoke key has already been checked. A call of a document that is
  // no longer its web view's current one is refused before anything else.
  void execute(std::shared_ptr<Caller> caller, CommandRequest request, Responder responder) const;

  [[nodiscard]] const OriginClassifier& origins() const { return origins_; }

 private:
  OriginClassifier origins_;
  AccessCheck access_;
  std::vector<RegisteredSet> sets_;
  const Services& services_;
  support::ThreadPool& pool_;
};

}  // namespace orvel::ipc
