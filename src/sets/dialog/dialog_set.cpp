#include "sets/dialog/dialog_set.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/app_context.h"
#include "embedded_text.h"
#include "ipc/main_thread.h"
#include "platform/dialogs.h"
#include "platform/windowing.h"
#include "sets/dialog/file_dialog.h"
#include "sets/dialog/message_dialog.h"
#include "sets/fs/scope.h"

namespace orvel::sets::dialog {
namespace {

using Answer = std::optional<ipc::CommandAnswer>;

// The calling window, as the dialog's owner; none when it cannot be found. Main thread.
platform::NativeWindow* owner_of(platform::WindowLookup* windows, const std::string& label) {
  return windows ? windows->find_window(label) : nullptr;
}

// Shows the dialog from the main thread through `show(owner, responder)`, which hands the responder
// to the dialog's completion: the call is answered from the dialog's response.
template <class Show>
Answer show_dialog(ipc::CommandContext& call, Show show) {
  auto* windows = call.services().find<platform::WindowLookup>();
  return call.services().get<ipc::MainThread>().finish_call(
      call, [windows, label = call.caller().window_label,
             show = std::move(show)](ipc::Responder& responder) mutable {
        show(owner_of(windows, label), std::move(responder));
      });
}

Answer message(ipc::CommandContext& call) {
  const auto title = call.args().optional<std::string>("title");
  const auto text = call.args().required<std::string>("message");
  const auto kind = call.args().optional<MessageKindArgument>("kind");
  const ButtonLayout layout =
      call.args().optional<ButtonLayout>("buttons").value_or(ButtonLayout{});

  auto& dialogs = call.services().get<platform::Dialogs>();
  platform::MessageRequest request{
      .title = title ? *title : call.services().get<const context::AppContext>().package.name,
      .message = text,
      .kind = kind ? kind->kind : platform::MessageKind::info,
      .buttons = buttons_of(layout)};
  return show_dialog(call, [&dialogs, request = std::move(request), layout](
                               platform::NativeWindow* owner, ipc::Responder responder) {
    dialogs.show_message(
        request, owner,
        // Runs from the toolkit's callbacks, where nothing may be thrown.
        [layout, responder = std::move(responder)](std::optional<int> pressed) mutable noexcept {
          ipc::answer_from(responder, [&] { return ipc::answer_json(answer_of(layout, pressed)); });
        });
  });
}

// Shows a file dialog and answers from its completion, after the picks have joined the scope.
Answer show_file_chooser(ipc::CommandContext& call, platform::FileRequest request, bool recursive) {
  auto& dialogs = call.services().get<platform::Dialogs>();
  fs::FsScope* scope = call.services().find<fs::FsScope>();  // none: the fs set is absent
  return show_dialog(call, [&dialogs, request = std::move(request), recursive, scope](
                               platform::NativeWindow* owner, ipc::Responder responder) {
    dialogs.show_file_chooser(
        request, owner,
        [mode = request.mode, recursive, scope, responder = std::move(responder)](
            std::vector<std::filesystem::path> picked) mutable noexcept {
          ipc::answer_from(responder, [&] { return finish_pick(mode, recursive, picked, scope); });
        });
  });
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
