/*
 * Hands the handler's result to answer_from, and answers a failure when the handler returned
 * nothing yet left the responder pending.
 */
#include "ipc/command.h"

namespace orvel::ipc {

void run_command(const Command& command, CommandContext& context) {
  Responder& responder = context.responder();
  answer_from(responder, [&]() -> std::optional<CommandAnswer> {
    auto answer = command.handler(context);
    if (answer || !responder.pending()) return answer;  // taken: the handler answers later
    return answer_failure("command " + context.command() + " returned no answer");
  });
}

}  // namespace orvel::ipc
