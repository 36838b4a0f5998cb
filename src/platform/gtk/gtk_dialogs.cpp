#include "platform/gtk/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_native_window.h"
#include "support/thread_check.h"

namespace orvel::platform::gtk {
namespace {

constexpr const char* kPendingKey = "orvel-dialog-pending";

// GTK's own words, in the user's language, for the buttons GTK would show itself.
const char* gtk_text(const char* message_id) {
  return g_dgettext("gtk30", message_id);
}

GtkWindow* gtk_owner(NativeWindow* owner) {
  const auto* native = dynamic_cast<GtkNativeWindow*>(owner);
  return native ? native->gtk_window() : nullptr;
}

// What one open dialog still owes: its completion, and how to read its outcome. Lives as data of
// the dialog widget, so it goes with the widget.
template <class Done>
struct Pending {
  Done done;
  std::vector<int> ids;  // message boxes: the responses that are buttons of the request
};

template <class Done>
Pending<Done>* attach_pending(GtkWidget* dialog, Pending<Done> pending) {
  auto owned = std::make_unique<Pending<Done>>(std::move(pending));
  Pending<Done>* raw = owned.get();
  g_object_set_data_full(G_OBJECT(dialog), kPendingKey, owned.release(), [](gpointer data) {
    std::unique_ptr<Pending<Done>>(static_cast<Pending<Done>*>(data));
  });
  return raw;
}

// Ends the dialog and then completes, once. The completion is taken out first: destroying the
// widget frees the pending state.
template <class Done, class Outcome>
void finish(GtkWidget* dialog, Pending<Done>* pending, Outcome outcome) {
  if (!pending->done) return;
  Done done = std::exchange(pending->done, nullptr);
  gtk_widget_destroy(dialog);
  done(std::move(outcome));
}

// Destroyed without a response (its owner went away): nothing was chosen.
template <class Done, class Outcome>
void connect_destroy(GtkWidget* dialog, Pending<Done>* pending) {
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* p = static_cast<Pending<Done>*>(data);
                     if (!p->done) return;
                     std::exchange(p->done, nullptr)(Outcome{});
                   }),
                   pending);
}

void make_modal_to(GtkWidget* dialog, GtkWindow* owner) {
  if (owner) gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog),
                          owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
}

const char* icon_name(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning:
      return "dialog-warning";
    case MessageKind::error:
      return "dialog-error";
    case MessageKind::info:
      break;
  }
  return "dialog-information";
}

// GTK 3 message boxes show no icon unless given one, and the only way to give one is deprecated;
// the kind's icon is what tells an error from a notice at a glance.
void show_kind_icon(GtkWidget* dialog, MessageKind kind) {
  GtkWidget* image = gtk_image_new_from_icon_name(icon_name(kind), GTK_ICON_SIZE_DIALOG);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(image);
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

const char* common_label(CommonButton button) {
  switch (button) {
    case CommonButton::cancel:
      return gtk_text("_Cancel");
    case CommonButton::yes:
      return gtk_text("_Yes");
    case CommonButton::no:
      return gtk_text("_No");
    case CommonButton::ok:
      break;
  }
  return gtk_text("_OK");
}

using MessagePending = Pending<MessageDone>;
using FilesPending = Pending<FilesDone>;

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<MessagePending*>(data);
  std::optional<int> pressed;
  if (std::ranges::find(pending->ids, response) != pending->ids.end()) pressed = response;
  finish(GTK_WIDGET(dialog), pending, pressed);
}

std::vector<std::filesystem::path> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::filesystem::path> paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item; item = item->next) {
    paths.emplace_back(static_cast<const char*>(item->data));
  }
  g_slist_free_full(names, g_free);
  return paths;
}

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<FilesPending*>(data);
  std::vector<std::filesystem::path> paths;
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  finish(GTK_WIDGET(dialog), pending, std::move(paths));
}

struct TypePatterns {
  std::vector<std::string> patterns;
};

gboolean type_matches(const GtkFileFilterInfo* info, gpointer data) {
  if (!info->display_name) return FALSE;
  const auto* type = static_cast<const TypePatterns*>(data);
  return std::ranges::any_of(type->patterns, [&](const std::string& pattern) {
    return matches_file_type(info->display_name, pattern);
  });
}

// GTK's own patterns are case-sensitive and know no "*.*" for names without a dot: the types
// match through a function of their own, as the Windows dialogs match them.
void add_file_types(GtkFileChooser* chooser, const std::vector<FileType>& types) {
  GtkFileFilter* first = nullptr;
  for (const FileType& type : types) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating: the chooser sinks it
    gtk_file_filter_set_name(filter, type.name.c_str());
    auto patterns = std::make_unique<TypePatterns>(TypePatterns{type.patterns});
    gtk_file_filter_add_custom(
        filter, GTK_FILE_FILTER_DISPLAY_NAME, &type_matches, patterns.release(),
        [](gpointer data) { std::unique_ptr<TypePatterns>(static_cast<TypePatterns*>(data)); });
    gtk_file_chooser_add_filter(chooser, filter);
    if (!first) first = filter;
  }
  if (first) gtk_file_chooser_set_filter(chooser, first);
}

GtkFileChooserAction action_of(PickMode mode) {
  switch (mode) {
    case PickMode::folder:
    case PickMode::folders:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case PickMode::save:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    case PickMode::file:
    case PickMode::files:
      break;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// The captions the Windows dialogs show when the page gives none.
const char* default_title(PickMode mode) {
  switch (action_of(mode)) {
    case GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER:
      return "Select Folder";
    case GTK_FILE_CHOOSER_ACTION_SAVE:
      return "Save As";
    default:
      return "Open";
  }
}

const char* accept_label(PickMode mode) {
  switch (action_of(mode)) {
    case GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER:
      return gtk_text("_Select");
    case GTK_FILE_CHOOSER_ACTION_SAVE:
      return gtk_text("_Save");
    default:
      return gtk_text("_Open");
  }
}

bool is_folder(const std::filesystem::path& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

void set_starting_place(GtkFileChooser* chooser, const FileRequest& request) {
  const bool folder = request.folder && request.folder->is_absolute() && is_folder(*request.folder);
  // Without a folder of its own the dialog opens in the home folder, never in GTK's "Recent"
  // list: there a folder cannot be chosen at all and a typed path is not taken.
  gtk_file_chooser_set_current_folder(chooser, folder ? request.folder->c_str() : g_get_home_dir());
  if (!request.file_name) return;
  if (request.mode == PickMode::save) {
    gtk_file_chooser_set_current_name(chooser, request.file_name->c_str());
  } else if (folder && request.mode != PickMode::folder && request.mode != PickMode::folders) {
    // An open dialog has no name to propose: an existing file of that name is selected instead.
    const std::filesystem::path file = *request.folder / *request.file_name;
    if (g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) {
      gtk_file_chooser_select_filename(chooser, file.c_str());
    }
  }
}

// Destroys the dialog while it is open, which completes it with nothing chosen. Holds it weakly:
// a dialog that closed by itself is gone and stays so.
CloseDialog closer_of(GtkWidget* dialog) {
  if (!dialog) return [] {};
  return [weak = std::make_unique<GObjectWeakRef<GtkWidget>>(dialog)] {
    support::assert_main_thread();
    if (const auto alive = weak->get()) gtk_widget_destroy(alive.get());
  };
}

class GtkDialogs final : public Dialogs {
 public:
  CloseDialog show_message(const MessageRequest& request, NativeWindow* owner,
                           MessageDone done) override {
    support::assert_main_thread();
    GtkWindow* parent = gtk_owner(owner);
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, message_type(request.kind),
                                               GTK_BUTTONS_NONE, "%s", request.message.c_str());
    if (!dialog) {
      done(std::nullopt);
      return [] {};
    }
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    show_kind_icon(dialog, request.kind);
    make_modal_to(dialog, parent);

    MessagePending pending{.done = std::move(done)};
    for (const MessageButton& button : request.buttons) {
      const char* label = button.common ? common_label(*button.common) : button.label.c_str();
      GtkWidget* widget = gtk_dialog_add_button(GTK_DIALOG(dialog), label, button.id);
      // A page's label is shown as written: an underscore is no mnemonic.
      if (!button.common) gtk_button_set_use_underline(GTK_BUTTON(widget), FALSE);
      pending.ids.push_back(button.id);
    }
    if (!request.buttons.empty()) {
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), request.buttons.front().id);
    }

    MessagePending* state = attach_pending(dialog, std::move(pending));
    g_signal_connect(dialog, "response", G_CALLBACK(&on_message_response), state);
    connect_destroy<MessageDone, std::optional<int>>(dialog, state);
    gtk_window_present(GTK_WINDOW(dialog));
    return closer_of(dialog);
  }

  CloseDialog show_file_chooser(const FileRequest& request, NativeWindow* owner,
                                FilesDone done) override {
    return closer_of(show_gtk_file_chooser(request, gtk_owner(owner), std::move(done)));
  }
};

}  // namespace

GtkWidget* show_gtk_file_chooser(const FileRequest& request, GtkWindow* parent, FilesDone done) {
  support::assert_main_thread();
  const char* title = request.title ? request.title->c_str() : default_title(request.mode);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title, parent, action_of(request.mode), gtk_text("_Cancel"), GTK_RESPONSE_CANCEL,
      accept_label(request.mode), GTK_RESPONSE_ACCEPT, nullptr);
  if (!dialog) {
    done({});
    return nullptr;
  }
  make_modal_to(dialog, parent);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(
      chooser, request.mode == PickMode::files || request.mode == PickMode::folders);
  if (request.mode == PickMode::save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (request.create_folders) gtk_file_chooser_set_create_folders(chooser, *request.create_folders);
  if (action_of(request.mode) != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
    add_file_types(chooser, request.types);
  }
  set_starting_place(chooser, request);

  FilesPending* state = attach_pending(dialog, FilesPending{.done = std::move(done)});
  g_signal_connect(dialog, "response", G_CALLBACK(&on_file_response), state);
  connect_destroy<FilesDone, std::vector<std::filesystem::path>>(dialog, state);
  gtk_window_present(GTK_WINDOW(dialog));
  return dialog;
}

std::unique_ptr<Dialogs> make_dialogs() {
  return std::make_unique<GtkDialogs>();
}

}  // namespace orvel::platform::gtk
