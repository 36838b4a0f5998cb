#include "sets/dialog/dialog_set.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/app_context.h"
#include "embedded_text.h"
#include "platform/dialogs.h"
#include "platform/windowing.h"
#include "sets/dialog/file_dialog.h"
#include "sets/dialog/message_dialog.h"
#include "sets/fs/scope.h"

namespace orvel::sets::dialog {
namespace {

using Answer = std::optional<ipc::CommandAnswer>;

// The call's answer route, kept by the dialog's completion until the user is done.
using SharedResponder = std::shared_ptr<ipc::Responder>;

SharedResponder keep_responder(ipc::CommandContext& call) {
  return std::make_shared<ipc::Responder>(call.take_responder());
}

// Completions run from the toolkit's callbacks, where nothing may be thrown.
template <class F>
void answer_guarded(const SharedResponder& responder, F&& make_answer) noexcept {
  try {
    responder->respond(make_answer());
  } catch (const std::exception& error) {
    responder->respond(ipc::answer_failure(error.what()));
  } catch (...) {
    responder->respond(ipc::answer_failure("the dialog's answer could not be made"));
  }
}

// The calling window, as the dialog's owner; none when it cannot be found.
platform::NativeWindow* owner_of(ipc::CommandContext& call) {
  auto* windows = call.services().find<platform::WindowLookup>();
  return windows ? windows->find_window(call.caller().window_label) : nullptr;
}

Answer message(ipc::CommandContext& call) {
  const auto title = call.args().optional<std::string>("title");
  const auto text = call.args().required<std::string>("message");
  const auto kind = call.args().optional<MessageKindArgument>("kind");
  const ButtonLayout layout =
      call.args().optional<ButtonLayout>("buttons").value_or(ButtonLayout{});

  auto& dialogs = call.services().get<platform::Dialogs>();
  const platform::MessageRequest request{
      .title = title ? *title : call.services().get<const context::AppContext>().package.name,
      .message = text,
      .kind = kind ? kind->kind : platform::MessageKind::info,
      .buttons = buttons_of(layout)};
  platform::NativeWindow* owner = owner_of(call);
  SharedResponder responder = keep_responder(call);
  dialogs.show_message(request, owner, [layout, responder](std::optional<int> pressed) {
    answer_guarded(responder, [&] { return ipc::answer_json(answer_of(layout, pressed)); });
  });
  return std::nullopt;
}

// Shows a file dialog and answers from its completion, after the picks have joined the scope.
Answer show_file_chooser(ipc::CommandContext& call, const platform::FileRequest& request,
                         bool recursive) {
  auto& dialogs = call.services().get<platform::Dialogs>();
  fs::FsScope* scope = call.services().find<fs::FsScope>();  // none: the fs set is absent
  platform::NativeWindow* owner = owner_of(call);
  SharedResponder responder = keep_responder(call);
  dialogs.show_file_chooser(
      request, owner,
      [mode = request.mode, recursive, scope,
       responder](std::vector<std::filesystem::path> picked) {
        answer_guarded(responder, [&] { return finish_pick(mode, recursive, picked, scope); });
      });
  return std::nullopt;
}

Answer open(ipc::CommandContext& call) {
  const auto options = call.args().required<OpenOptions>("options");
  return show_file_chooser(call, open_request(options), options.recursive);
}

Answer save(ipc::CommandContext& call) {
  const auto options = call.args().required<SaveOptions>("options");
  return show_file_chooser(call, save_request(options), false);
}

}  // namespace

ipc::ServiceSet dialog_set() {
  // The page's alert and confirm go to the native message dialogs.
  ipc::ServiceSet set{.name = "dialog",
                      .commands = {},
                      .page_script = std::string(embedded::service_sets_dialog_js)};
  // On the main thread: the handler reads its arguments, opens the dialog and returns; the
  // dialog's completion answers. No worker of the pool waits for a user.
  set.commands["message"] = {ipc::Execution::sync, &message};
  set.commands["open"] = {ipc::Execution::sync, &open};
  set.commands["save"] = {ipc::Execution::sync, &save};
  return set;
}

}  // namespace orvel::sets::dialog
