#include "platform/gtk/download_guard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/dialogs.h"
#include "platform/gtk/download_completeness.h"
#include "platform/gtk/download_notice.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/network_process_watch.h"
#include "platform/gtk/web_origin.h"
#include "platform/known_folders.h"
#include "platform/posix/download_file.h"

namespace orvel::platform::gtk {
namespace {

namespace fs = std::filesystem;
using posix::DownloadFile;

// One download from its start to its end.
struct Download {
  GObjectPtr<WebKitDownload> download;
  WebKitWebView* view = nullptr;       // none once the view is gone
  std::uint64_t document = 0;          // the view's document that started it
  std::string name;                    // the suggested name, made plain
  std::optional<DownloadFile> file;    // where the engine writes, from the start
  std::optional<fs::path> chosen;      // the user's choice in the save dialog, once made
  bool replace = false;                // the dialog asked before replacing what is there
  bool finished = false;               // the engine has written all it will
  std::optional<std::string> failure;  // why the engine gave up, once it has
};

// The origin of a site's address: a blob's is its maker's; an address of no site (data:) has none.
std::optional<std::string> site_origin(std::string_view uri) {
  constexpr std::string_view kBlob = "blob:";
  if (uri.starts_with(kBlob)) uri.remove_prefix(kBlob.size());
  const std::string text(uri);
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(text.c_str());
  if (!origin) return std::nullopt;
  const char* host = webkit_security_origin_get_host(origin);
  const bool site = host && *host;
  webkit_security_origin_unref(origin);
  return site ? web_origin_of(text.c_str()) : std::nullopt;
}

// The site whose content the download is: the origin of its address. An address of no site (data:,
// a sandboxed frame's blob:null, about:) names none: the engine tells nothing of the frame that
// made it (no request headers, no frame in the navigation action), and the document shown in the
// view may be another site's than the frame's.
std::string site_of(WebKitDownload* download) {
  const char* uri = nullptr;
  if (WebKitURIResponse* response = webkit_download_get_response(download)) {
    uri = webkit_uri_response_get_uri(response);
  }
  if (!uri) uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (auto origin = site_origin(uri ? uri : "")) return *origin;
  return "an unknown site";
}

fs::path download_folder() {
  std::error_code error;
  if (auto folder = system_known_folders().folder(Folder::downloads);
      folder && fs::is_directory(*folder, error)) {
    return *folder;
  }
  return g_get_home_dir();
}

// Whether something is at `path`, so that the dialog has asked before it answered it. A link
// counts, a dangling one too: the dialog asks about it, and the move replaces the link itself.
bool taken(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// What the guard follows of one web view's current document.
struct ViewState {
  // The shell's number of the view's current document (none: the view's documents are not told
  // apart).
  std::function<std::uint64_t()> current;
  std::uint64_t document = 0;  // the document the rest is about
  // A click or key of the user's in the view, not yet spent on a download.
  bool acted = false;
  // Whether a download started without the user may still open a dialog: once per document, and
  // again after each act of the user's in the page.
  bool automatic = true;
  // Addresses the engine navigated to on a user gesture, newest last, until they become downloads.
  std::deque<std::string> gestured;
  static constexpr std::size_t kGesturedKept = 8;
  // The user's acts in the view so far, and each address the engine navigated to with the count
  // as it was then, newest last: a download that arrives after an act but was asked for before it
  // (the engine takes a while to turn a navigation into a download) is of the flood the act did
  // not answer, and does not spend the allowance the act gave.
  std::uint64_t acts = 0;
  std::deque<std::pair<std::string, std::uint64_t>> navigated;
  static constexpr std::size_t kNavigatedKept = 256;
};

}  // namespace

struct DownloadGuard::State : std::enable_shared_from_this<State> {
  std::map<WebKitDownload*, Download> downloads;
  std::deque<WebKitDownload*> waiting;  // for their dialog, in order
  WebKitDownload* asking = nullptr;     // the one whose dialog is open
  GtkWidget* dialog = nullptr;          // that dialog; cleared when GTK destroys it
  std::set<WebKitWebContext*> contexts;
  std::map<WebKitWebView*, ViewState> views;
  NetworkProcessWatch network{[this] { network_ended(); }};

  ~State() { forget_dialog(); }

  void forget_dialog() {
    if (dialog)
      g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
    dialog = nullptr;
    asking = nullptr;
  }

  void drop_waiting(WebKitDownload* download) { std::erase(waiting, download); }

  // Shows the next waiting download's dialog when none is open.
  void next() {
    while (!asking && !waiting.empty()) {
      WebKitDownload* download = waiting.front();
      waiting.pop_front();
      const auto found = downloads.find(download);
      if (found == downloads.end() || found->second.failure) continue;
      Download& entry = found->second;
      GtkWindow* top = window_of(entry);
      // Its document has ended, or no dialog can be shown: no file.
      if (!top || !gtk_widget_get_visible(GTK_WIDGET(top)) ||
          current_of(views.at(entry.view)) != entry.document) {
        drop(download);
        continue;
      }
      ask(download, entry, top);
    }
  }

  void ask(WebKitDownload* download, const Download& entry, GtkWindow* parent) {
    asking = download;
    const FileRequest request{.mode = PickMode::save,
                              .title = "Save a download from " + site_of(download),
                              .folder = download_folder(),
                              .file_name = entry.name,
                              .types = {},
                              .create_folders = std::nullopt};
    auto done = [weak = weak_from_this(), download](std::vector<fs::path> chosen) {
      if (auto self = weak.lock()) self->answered(download, std::move(chosen));
    };
    GtkWidget* shown = show_gtk_file_chooser(request, parent, std::move(done));
    if (shown) {
      // A group of its own: the dialog (and GTK's question over it) holds the input of its own
      // windows only. In the window's group its grab would swallow the window manager's close of
      // the window, and the dialog would stand between the user and closing the program; closed
      // with the window (destroyed with its parent), it answers as a cancel.
      GtkWindowGroup* group = gtk_window_group_new();
      gtk_window_group_add_window(group, GTK_WINDOW(shown));
      g_object_unref(group);  // the dialog holds it
    }
    if (shown && asking == download) {
      dialog = shown;
      g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
    }
  }

  // Ends a download that is not to be saved: one the engine still writes is cancelled (its
  // "failed" and "finished" follow); one it has finished is let go here, its file with it.
  void drop(WebKitDownload* download) {
    const auto found = downloads.find(download);
    if (found == downloads.end()) return;
    if (found->second.finished) {
      forget(download);
    } else {
      webkit_download_cancel(download);
    }
  }

  void forget(WebKitDownload* download) {
    g_signal_handlers_disconnect_by_data(download, this);
    drop_waiting(download);
    downloads.erase(download);  // the staged file goes with it
  }

  static GtkWindow* window_of(const Download& entry) {
    GtkWidget* top = entry.view ? gtk_widget_get_toplevel(GTK_WIDGET(entry.view)) : nullptr;
    return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  }

  void answered(WebKitDownload* download, std::vector<fs::path> chosen) {
    if (asking != download) return;
    forget_dialog();
    const auto found = downloads.find(download);
    if (found != downloads.end()) {
      Download& entry = found->second;
      if (chosen.empty() || entry.failure) {
        drop(download);
      } else {
        entry.chosen = chosen.front();
        // The dialog asked before it answered a name that is taken: only then may it be replaced.
        entry.replace = taken(*entry.chosen);
        if (entry.finished) settle(download);
      }
    }
    next();
  }

  // The engine has finished and the user has chosen: the file goes into place, or the user is told
  // why not.
  void settle(WebKitDownload* download) {
    Download& entry = downloads.at(download);
    const auto result =
        entry.file->commit(*entry.chosen, entry.replace, download_completeness(download));
    if (result.outcome != posix::CommitResult::Outcome::placed || !result.reason.empty()) {
      const bool saved = result.outcome != posix::CommitResult::Outcome::failed;
      show_download_notice(window_of(entry),
                           saved ? "Download saved elsewhere" : "Download not saved",
                           saved ? result.path : *entry.chosen, result.reason);
    }
    forget(download);
  }

  void failed(WebKitDownload* download, std::string reason) {
    const auto found = downloads.find(download);
    if (found == downloads.end()) return;
    found->second.failure = std::move(reason);
    drop_waiting(download);
    if (asking == download && dialog) gtk_widget_destroy(dialog);  // answers as a cancel
  }

  // The engine's network process has ended: the downloads it was writing will neither fail nor
  // finish on their own. Each ends as failed; the engine is not asked (its side of them is gone).
  void network_ended() {
    std::vector<WebKitDownload*> cut;
    for (auto& [download, entry] : downloads) {
      if (!entry.finished && !entry.failure) cut.push_back(download);
    }
    for (WebKitDownload* download : cut) {
      if (const auto found = downloads.find(download); found != downloads.end()) {
        found->second.finished = true;
      }
      failed(download, "The engine's network process ended before the download was complete.");
      finished(download);
    }
  }

  void finished(WebKitDownload* download) {
    const auto found = downloads.find(download);
    if (found == downloads.end()) return;
    Download& entry = found->second;
    entry.finished = true;
    if (entry.failure) {
      // After the user chose Save, a failure is told; before, the dialog has gone with it.
      if (entry.chosen) {
        show_download_notice(window_of(entry), "Download not saved", *entry.chosen, *entry.failure);
      }
      forget(download);
    } else if (entry.chosen) {
      settle(download);
    }
    // Otherwise it waits, written, for the user's answer.
    next();
  }

  static std::uint64_t current_of(const ViewState& state) {
    return state.current ? state.current() : 0;
  }

  // The view's state as of its current document: what was about an ended one is forgotten.
  static ViewState& fresh(ViewState& state) {
    const std::uint64_t now = current_of(state);
    if (now != state.document) {
      state.document = now;
      state.acted = false;
      state.automatic = true;
      state.gestured.clear();
      state.navigated.clear();
    }
    return state;
  }

  // The waiting downloads of the view's ended documents go (`all`: every one of the view's).
  void sweep(WebKitWebView* view, bool all) {
    const auto found = views.find(view);
    if (found == views.end()) return;
    const std::uint64_t now = current_of(found->second);
    std::vector<WebKitDownload*> ended;
    for (WebKitDownload* download : waiting) {
      const Download& entry = downloads.at(download);
      if (entry.view == view && (all || entry.document != now)) ended.push_back(download);
    }
    for (WebKitDownload* download : ended) {
      drop_waiting(download);
      drop(download);
    }
  }

  void view_gone(WebKitWebView* view) {
    sweep(view, true);
    for (auto& [download, entry] : downloads) {
      if (entry.view == view) entry.view = nullptr;
    }
    views.erase(view);
  }

  static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested,
                                        gpointer data) {
    auto* self = static_cast<State*>(data);
    const auto found = self->downloads.find(download);
    if (found == self->downloads.end()) {
      webkit_download_cancel(download);  // never a destination of the engine's own choosing
      return TRUE;
    }
    Download& entry = found->second;
    entry.name = posix::plain_file_name(suggested ? suggested : "");
    // Answered at once with a private place of ours, so that the engine holds no connection while
    // the user is asked; the user's choice decides later whether the file is kept.
    entry.file = DownloadFile::stage(entry.name);
    if (!entry.file) {
      webkit_download_cancel(download);
      return TRUE;
    }
    webkit_download_set_destination(download, entry.file->temporary().c_str());
    self->network.watch();
    self->waiting.push_back(download);
    self->next();
    return TRUE;
  }

  static void on_failed(WebKitDownload* download, GError* error, gpointer data) {
    static_cast<State*>(data)->failed(download, error ? error->message : "The download failed.");
  }

  static void on_finished(WebKitDownload* download, gpointer data) {
    static_cast<State*>(data)->finished(download);
  }

  // Whether the download may open a dialog: one the user started (the engine saw a user gesture
  // for its address, and the user clicked or typed in the view since the last such download)
  // always may; one started without the user only while the document's allowance lasts.
  static bool admitted(ViewState& state, WebKitDownload* download) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    const auto gestured = std::ranges::find(state.gestured, std::string_view(uri ? uri : ""));
    if (gestured != state.gestured.end()) {
      state.gestured.erase(gestured);
      if (state.acted) {
        state.acted = false;
        return true;
      }
    }
    const std::string_view address(uri ? uri : "");
    const auto asked = std::find_if(state.navigated.rbegin(), state.navigated.rend(),
                                    [&](const auto& seen) { return seen.first == address; });
    if (asked != state.navigated.rend()) {
      const bool before_last_act = asked->second != state.acts;
      state.navigated.erase(std::next(asked).base());
      if (before_last_act) return false;
    }
    return std::exchange(state.automatic, false);
  }

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<State*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    const auto found = view ? self->views.find(view) : self->views.end();
    const bool ours = found != self->views.end();
    self->downloads.emplace(download,
                            Download{.download = GObjectPtr<WebKitDownload>::share(download),
                                     .view = ours ? view : nullptr,
                                     .document = ours ? current_of(found->second) : 0,
                                     .name = {},
                                     .file = std::nullopt,
                                     .chosen = std::nullopt,
                                     .replace = false,
                                     .finished = false,
                                     .failure = std::nullopt});
    g_signal_connect(download, "decide-destination", G_CALLBACK(&on_decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(&on_failed), self);
    g_signal_connect(download, "finished", G_CALLBACK(&on_finished), self);
    // Dropped before anything is written: a download of no view of ours, or one more that the
    // page started on its own.
    if (!ours || !admitted(fresh(found->second), download)) webkit_download_cancel(download);
  }

  // The user's own input: the engine never sees a page's synthetic events here.
  static gboolean on_user_input(GtkWidget* view, GdkEvent*, gpointer data) {
    const auto found = static_cast<State*>(data)->views.find(WEBKIT_WEB_VIEW(view));
    if (found != static_cast<State*>(data)->views.end()) {
      ViewState& state = fresh(found->second);
      state.acted = true;
      state.automatic = true;
      ++state.acts;
    }
    return FALSE;  // the page gets it as ever
  }

  // Navigations of every frame come here, downloads included (for <a download>, blob: and data:
  // too), each telling whether it came from a user gesture; the download that follows tells not.
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const auto found = static_cast<State*>(data)->views.find(view);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (found == static_cast<State*>(data)->views.end() || !uri) return FALSE;
    ViewState& state = fresh(found->second);
    state.navigated.emplace_back(uri, state.acts);
    if (state.navigated.size() > ViewState::kNavigatedKept) state.navigated.pop_front();
    if (!webkit_navigation_action_is_user_gesture(action)) return FALSE;
    auto& gestured = state.gestured;
    gestured.emplace_back(uri);
    if (gestured.size() > ViewState::kGesturedKept) gestured.pop_front();
    return FALSE;  // decided elsewhere
  }

  // After the shell's own handlers, which have ended the document by now.
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<State*>(data)->sweep(view, false);
  }

  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                        gpointer data) {
    static_cast<State*>(data)->sweep(view, false);
  }

  static void on_view_destroyed(gpointer data, GObject* view) {
    static_cast<State*>(data)->view_gone(reinterpret_cast<WebKitWebView*>(view));
  }
};

DownloadGuard::DownloadGuard() : state_(std::make_shared<State>()) {}

DownloadGuard::~DownloadGuard() {
  State& state = *state_;
  for (WebKitWebContext* context : state.contexts) {
    g_signal_handlers_disconnect_by_data(context, &state);
  }
  for (const auto& [view, view_state] : state.views) {
    g_signal_handlers_disconnect_by_data(view, &state);
    g_object_weak_unref(G_OBJECT(view), &State::on_view_destroyed, &state);
  }
  cancel_all();
}

void DownloadGuard::cancel_all() {
  State& state = *state_;
  // Nothing is left to move a file into place: unwritten downloads stop, staged files go. Taken
  // out first, so that closing the dialog answers nothing.
  auto downloads = std::move(state.downloads);
  state.downloads.clear();
  state.waiting.clear();
  if (state.dialog) gtk_widget_destroy(state.dialog);
  state.forget_dialog();
  for (auto& [download, entry] : downloads) {
    g_signal_handlers_disconnect_by_data(download, &state);
    // A finished download is the engine's no more: cancelling it would crash the engine.
    if (!entry.finished) webkit_download_cancel(download);
  }
}

void DownloadGuard::watch(WebKitWebContext* context) {
  if (!state_->contexts.insert(context).second) return;
  g_signal_connect(context, "download-started", G_CALLBACK(&State::on_download_started),
                   state_.get());
}

void DownloadGuard::watch(WebKitWebView* view, std::function<std::uint64_t()> current_document) {
  const std::uint64_t document = current_document ? current_document() : 0;
  if (!state_->views
           .try_emplace(view,
                        ViewState{.current = std::move(current_document), .document = document})
           .second) {
    return;
  }
  g_signal_connect_after(view, "load-changed", G_CALLBACK(&State::on_load_changed), state_.get());
  g_signal_connect_after(view, "web-process-terminated",
                         G_CALLBACK(&State::on_web_process_terminated), state_.get());
  g_signal_connect(view, "decide-policy", G_CALLBACK(&State::on_decide_policy), state_.get());
  for (const char* input : {"button-press-event", "key-press-event"}) {
    g_signal_connect(view, input, G_CALLBACK(&State::on_user_input), state_.get());
  }
  g_object_weak_ref(G_OBJECT(view), &State::on_view_destroyed, state_.get());
}

}  // namespace orvel::platform::gtk
