#include "sets/dialog/dialog_set.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/app_context.h"
#include "embedded_text.h"
#include "ipc/document_closers.h"
#include "ipc/documents.h"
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

// One dialog of a document, from its showing to its completion. It is closed when the document
// ends (a page asking as it leaves would otherwise leave it over the next page, maybe another
// site's); the completion then answers the ended document, which no page is, and admits nothing.
struct OpenDialog {
  ipc::Document document;
  const ipc::Documents* documents = nullptr;
  ipc::Responder responder;
  ipc::DocumentClosers::Tracked closing;

  // When the calling document is no longer current, answers the call for it and says so.
  [[nodiscard]] bool answered_as_ended() noexcept {
    if (!documents || documents->is_current(document)) return false;
    ipc::answer_from(responder,
                     [] { return ipc::answer_failure(std::string(ipc::kDocumentEnded)); });
    return true;
  }
  // Called first by the completion: whether it answers (the document is still current).
  [[nodiscard]] bool complete() noexcept {
    closing.closed();
    return !answered_as_ended();
  }
};

// Shows the dialog from the main thread through `show(owner, open)`, which gives the completion
// `open` and returns the dialog's closer: the call is answered from the dialog's response.
template <class Show>
Answer show_dialog(ipc::CommandContext& call, Show show) {
  auto* windows = call.services().find<platform::WindowLookup>();
  auto* closers = call.services().find<ipc::DocumentClosers>();
  const auto* documents = call.services().find<const ipc::Documents>();
  return call.services().get<ipc::MainThread>().finish_call(
      call, [windows, closers, documents, document = call.calling_document(),
             label = call.caller().window_label,
             show = std::move(show)](ipc::Responder& responder) mutable {
        auto open = std::make_shared<OpenDialog>(OpenDialog{
            .document = document, .documents = documents, .responder = std::move(responder)});
        // Ended before the dialog could show: it never opens.
        if (open->answered_as_ended()) return;
        platform::CloseDialog close = show(owner_of(windows, label), open);
        open->closing.opened(closers, document, std::move(close));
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
                               platform::NativeWindow* owner, std::shared_ptr<OpenDialog> open) {
    return dialogs.show_message(
        request, owner,
        // Runs from the toolkit's callbacks, where nothing may be thrown.
        [layout, open = std::move(open)](std::optional<int> pressed) mutable noexcept {
          if (!open->complete()) return;
          ipc::answer_from(open->responder,
                           [&] { return ipc::answer_json(answer_of(layout, pressed)); });
        });
  });
}

// Shows a file dialog and answers from its completion, after the picks have joined the scope.
// Picks that come after the calling document ended join nothing.
Answer show_file_chooser(ipc::CommandContext& call, platform::FileRequest request, bool recursive) {
  auto& dialogs = call.services().get<platform::Dialogs>();
  fs::FsScope* scope = call.services().find<fs::FsScope>();  // none: the fs set is absent
  return show_dialog(call, [&dialogs, request = std::move(request), recursive, scope](
                               platform::NativeWindow* owner, std::shared_ptr<OpenDialog> open) {
    return dialogs.show_file_chooser(
        request, owner,
        [mode = request.mode, recursive, scope,
         open = std::move(open)](std::vector<std::filesystem::path> picked) mutable noexcept {
          if (!open->complete()) return;
          ipc::answer_from(open->responder,
                           [&] { return finish_pick(mode, recursive, picked, scope); });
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
