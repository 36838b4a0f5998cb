#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ipc/command.h"
#include "ipc/service_set.h"

namespace orvel::fakes {

// Runs one command of `set` on the calling thread, as the dispatcher hands a call over (from the
// caller's document `document`), and gives the answer it gave before returning (none for a command
// that answers later).
inline std::optional<ipc::CommandAnswer> run_set_command(
    const ipc::ServiceSet& set, const std::string& command, ipc::Payload payload,
    const ipc::Services& services,
    std::shared_ptr<ipc::Caller> caller = std::make_shared<ipc::Caller>(),
    ipc::Headers headers = {}, ipc::DocumentNumber document = 0) {
  std::optional<ipc::CommandAnswer> answer;
  ipc::CommandContext context(
      command, set.name, std::move(payload), std::move(headers), std::move(caller), services,
      ipc::Responder([&](ipc::CommandAnswer a) { answer = std::move(a); }), document);
  ipc::run_command(set.commands.at(command), context);
  return answer;
}

}  // namespace orvel::fakes
