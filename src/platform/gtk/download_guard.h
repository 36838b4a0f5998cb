#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace orvel::platform::gtk {

// Every download a page starts goes through the user: a save dialog, titled with the site the
// download comes from, opens in the download folder with the suggested name made plain; Cancel
// writes nothing. The engine writes in a private folder of ours (posix::DownloadFile), from which
// the finished download is moved into place, replacing a file only when the dialog's own question
// was answered so and all of it arrived (download_completeness); a failed one leaves nothing.
// One dialog at a time: downloads started meanwhile wait their turn, and are dropped when the
// document that started them ends. Where no dialog can be shown, the download is cancelled. Main
// thread only.
class DownloadGuard {
 public:
  DownloadGuard();
  ~DownloadGuard();  // cancels the downloads that are not written yet
  DownloadGuard(const DownloadGuard&) = delete;
  DownloadGuard& operator=(const DownloadGuard&) = delete;

  // Takes every download of the context.
  void watch(WebKitWebContext* context);
  // Follows the documents of the view, so that its waiting downloads end with their document and
  // the one dialog a page may open without the user is counted per document. `current_document`
  // gives the shell's number of the view's current document (ipc::Documents), read after the
  // shell's own handlers of a commit and of the web process's end.
  void watch(WebKitWebView* view, std::function<std::uint64_t()> current_document);
  // The program is ending (its process ends without tearing anything down): every download not
  // yet in place is cancelled, its dialog closed and its staged file removed.
  void cancel_all();

 private:
  struct State;
  std::shared_ptr<State> state_;  // dialogs' completions hold it weakly
};

}  // namespace orvel::platform::gtk
