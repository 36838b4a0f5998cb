// When the process that ran a web view's page ends while the program goes on: the page comes back,
// or, when it keeps ending, a page that explains.
#include <string>

#include "platform/process.h"
#include "shell/app.h"

namespace orvel::shell {

void App::web_process_ended(std::string_view webview_label, platform::WebProcessEnd reason,
                            std::string_view url) {
  // What belonged to the dead document goes now, as for a new document: until something new
  // commits, its listeners would still be asked (a close-request listener would keep the window
  // open) and emits would still be written for it.
  end_document(webview_label);
  const auto found = webviews_.find(webview_label);
  if (found == webviews_.end()) return;
  Webview& view = found->second;
  const std::string explanation = explanation_page_url(view.front_end_url);
  const auto next = view.restarts.ended(WebProcessRestarts::Clock::now(), url == explanation);
  std::string target;
  if (next != WebProcessRestarts::Next::nothing)
    target = next == WebProcessRestarts::Next::explain ? explanation : view.front_end_url;
  // From the loop rather than inside the engine's signal; once the program is closing the loop
  // takes no more work, and nothing is loaded or written. A web view closed meanwhile needs
  // neither.
  (void)windowing_->post(
      [this, label = std::string(webview_label), reason, next, target = std::move(target)] {
        const Webview* still_there = webview(label);
        if (!still_there) return;
        (void)platform::write_stderr(web_process_end_line(label, reason, next));
        if (!target.empty()) still_there->window->load_url(target);
      });
}

}  // namespace orvel::shell
