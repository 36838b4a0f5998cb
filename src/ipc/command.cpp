#include "ipc/command.h"

namespace orvel::ipc {

void run_command(const Command& command, CommandContext& context) {
  std::optional<CommandAnswer> answer;
  try {
    answer = command.handler(context);
  } catch (const CommandFailure& failure) {
    answer = answer_failure(failure.message());
  } catch (const std::exception& error) {
    answer = answer_failure(error.what());
  }
  Responder& responder = context.responder();
  if (!responder.pending()) return;  // taken: the handler answers later
  if (!answer) answer = answer_failure("command " + context.command() + " returned no answer");
  responder.respond(std::move(*answer));
}

}  // namespace orvel::ipc
