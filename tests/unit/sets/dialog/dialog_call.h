#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/build_context.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_windowing.h"
#include "ipc/command.h"
#include "ipc/document_closers.h"
#include "ipc/documents.h"
#include "ipc/main_thread.h"
#include "sets/dialog/dialog_set.h"
#include "sets/fs/scope.h"

namespace orvel::sets::dialog::testing {

// An answer as the page would see it: "ok <JSON>" or "error <text>".
inline std::string shown(const ipc::CommandAnswer& answer) {
  if (const auto* json = std::get_if<ipc::JsonAnswer>(&answer)) return "ok " + json->text;
  if (const auto* failure = std::get_if<ipc::FailureAnswer>(&answer)) {
    return "error " +
           (failure->value.is_string() ? failure->value.get<std::string>() : failure->value.dump());
  }
  return "bytes";
}

inline std::string shown(const std::shared_ptr<std::optional<ipc::CommandAnswer>>& answer) {
  return answer->has_value() ? shown(**answer) : "none yet";
}

// How the page writes a path of this system.
inline std::string page_text(const std::filesystem::path& path) {
  std::string text = path.string();
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

// A real tree of folders and files (each file holds "x") in a fresh temporary folder, removed with
// it.
class FolderTree {
 public:
  FolderTree(std::initializer_list<std::string_view> folders,
             std::initializer_list<std::string_view> files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-dialog-XXXXXX").string();
    root_ = std::filesystem::canonical(mkdtemp(pattern.data()));
    for (const std::string_view folder : folders) std::filesystem::create_directories(at(folder));
    for (const std::string_view file : files) std::ofstream(at(file)) << "x";
  }
  ~FolderTree() { std::filesystem::remove_all(root_); }
  FolderTree(const FolderTree&) = delete;
  FolderTree& operator=(const FolderTree&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path at(std::string_view below) const { return root_ / below; }

 private:
  std::filesystem::path root_;
};

// The calling page's window, found by label as the shell finds it.
class OneWindow final : public platform::WindowLookup {
 public:
  platform::NativeWindow* find_window(std::string_view label) override {
    return label == window.label() ? &window : nullptr;
  }
  fakes::FakeWindowing::Window window{"main"};
};

// Calls the dialog set's commands as the dispatcher does, from the "main" window, with the
// services the application provides.
class DialogCall {
 public:
  DialogCall() {
    services_.provide<platform::Dialogs>(&dialogs);
    services_.provide<const context::AppContext>(&context_);
    services_.provide<platform::WindowLookup>(&windows);
    services_.provide<ipc::MainThread>(&main_thread_);
    services_.provide<const ipc::Documents>(&documents);
    services_.provide<ipc::DocumentClosers>(&closers);
  }

  void provide_scope() { services_.provide<fs::FsScope>(&scope); }

  // Runs the command; the answer is none until the dialog completes.
  // The calling document is `document`, else the current one of `webview` (in the "main" window).
  std::shared_ptr<std::optional<ipc::CommandAnswer>> call(
      const std::string& command, const nlohmann::json& args, const std::string& webview = "main",
      std::optional<ipc::DocumentNumber> document = std::nullopt) {
    auto answer = std::make_shared<std::optional<ipc::CommandAnswer>>();
    auto caller = std::make_shared<ipc::Caller>();
    caller->webview_label = webview;
    caller->window_label = "main";
    ipc::CommandContext context(command, "dialog", args, {}, caller, services_,
                                // As the dispatcher hands it over: a dropped call still answers.
                                ipc::Responder(
                                    [answer](ipc::CommandAnswer a) {
                                      EXPECT_FALSE(answer->has_value()) << "answered twice";
                                      *answer = std::move(a);
                                    },
                                    "command " + command + " ended without an answer"),
                                document.value_or(documents.current(webview)));
    ipc::run_command(set_.commands.at(command), context);
    return answer;
  }

  // A call that fails before any dialog opens.
  std::string refused(const std::string& command, const nlohmann::json& args) {
    const std::size_t open = dialogs.messages.size() + dialogs.choosers.size();
    auto answer = call(command, args);
    EXPECT_EQ(dialogs.messages.size() + dialogs.choosers.size(), open) << args.dump();
    return answer->has_value() ? shown(**answer) : "none";
  }

  // Ends the web view's current document as the shell does: its dialogs close after.
  void end_document(const std::string& webview = "main") {
    const ipc::Document ended = documents.current_document(webview);
    documents.end_current(webview);
    closers.document_ended(ended);
  }

  fakes::FakeDialogs dialogs;
  OneWindow windows;
  fs::FsScope scope;
  ipc::Documents documents;
  ipc::DocumentClosers closers;

 private:
  context::AppContext context_ =
      context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {});
  fakes::FakeWindowing loop_;  // the calls come from its main thread
  ipc::MainThread main_thread_{loop_};
  ipc::Services services_;
  ipc::ServiceSet set_ = dialog_set();
};

}  // namespace orvel::sets::dialog::testing
