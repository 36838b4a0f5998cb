#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace orvel::platform::gtk {

// Every download a page starts goes through the user: a save dialog, titled with the site the
// download comes from, opens in the download folder with the suggested name made plain; Cancel
// writes nothing. The engine writes to a fresh file of our own beside the chosen one, which is
// moved into place once the download is complete (replacing a file only when the dialog's own
// question was answered so), and removed when it fails. One dialog at a time: downloads started
// meanwhile wait their turn, and are dropped when the document that started them ends. Where no
// dialog can be shown, the download is cancelled. Main thread only.
class DownloadGuard {
 public:
  DownloadGuard();
  ~DownloadGuard();  // cancels the downloads that are not written yet
  DownloadGuard(const DownloadGuard&) = delete;
  DownloadGuard& operator=(const DownloadGuard&) = delete;

  // Takes every download of the context.
  void watch(WebKitWebContext* context);
  // Follows the documents of the view, so that its waiting downloads end with their document.
  void watch(WebKitWebView* view);

 private:
  struct State;
  std::shared_ptr<State> state_;  // dialogs' completions hold it weakly
};

}  // namespace orvel::platform::gtk
