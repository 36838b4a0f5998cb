#include "ipc/dispatch.h"

#include <memory>

#include "ipc/documents.h"

namespace orvel::ipc {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

struct SplitKey {
  std::string set;
  std::string command;
};

// "plugin:<set>|<command>[|ignored]".
SplitKey split_plugin_key(std::string_view key) {
  std::string_view rest = key.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {std::string(rest), {}};
  std::string_view command = rest.substr(bar + 1);
  command = command.substr(0, command.find('|'));
  return {std::string(rest.substr(0, bar)), std::string(command)};
}

}  // namespace

Dispatcher::Dispatcher(OriginClassifier origins, AccessCheck access,
                       std::vector<RegisteredSet> sets, const Services& services,
                       support::ThreadPool& pool)
    : origins_(std::move(origins)),
      access_(std::move(access)),
      sets_(std::move(sets)),
      services_(services),
      pool_(pool) {}

void Dispatcher::execute(std::shared_ptr<Caller> caller, CommandRequest request,
                         Responder responder) const {
  // A call that reaches the shell after its document has ended (in the same task as a navigation,
  // or sent again after it) is not started: a dialog or menu of it would open over the next page.
  // Its answer goes to the ended document, which no page is.
  if (const auto* documents = services_.find<const Documents>();
      documents && !documents->is_current({caller->webview_label, request.document})) {
    responder.respond(answer_failure(std::string(kDocumentEnded)));
    return;
  }
  const std::string& key = request.command;
  const CallOrigin origin = origins_.classify(std::move(request.origin));
  const AccessDecision decision = access_(key, caller->window_label, caller->webview_label, origin);
  const bool is_plugin = key.starts_with(kPluginPrefix);

  const bool passes = (!is_plugin && origin.local && !decision.app_commands_checked) ||
                      key == kChannelFetchCommand || decision.granted;
  if (!passes) {
    responder.respond(answer_failure("Command " + key + " not allowed by ACL"));
    return;
  }
  if (!is_plugin) {
    // The application registers no command of its own.
    responder.respond(answer_failure("Command " + key + " not found"));
    return;
  }

  auto [set_name, command_name] = split_plugin_key(key);
  const RegisteredSet* set = nullptr;
  for (const auto& candidate : sets_) {
    if (candidate.name == set_name) {
      set = &candidate;
      break;
    }
  }
  if (!set) {
    responder.respond(answer_failure("plugin " + set_name + " not found"));
    return;
  }
  const auto found = set->commands.find(command_name);
  if (found == set->commands.end()) {
    responder.respond(answer_failure("Command " + command_name + " not found"));
    return;
  }

  const Command& command = found->second;
  // From here the call belongs to the command: a dropped responder still answers.
  (void)responder.answer_when_dropped("command " + command_name + " ended without an answer");
  // On the heap: the context's argument reader refers to its payload, so the context never moves.
  auto context = std::make_unique<CommandContext>(
      command_name, set_name, std::move(request.body), std::move(request.headers),
      std::move(caller), services_, std::move(responder), request.document);
  if (command.execution == Execution::sync) {
    run_command(command, *context);
    return;
  }
  // A pool that has stopped (the application is ending) drops the call, and its responder answers
  // as for any dropped call.
  (void)pool_.post([&command, context = std::move(context)] { run_command(command, *context); });
}

}  // namespace orvel::ipc
