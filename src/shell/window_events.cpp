// The window's own events, as the App turns what the windowing layer reports into emits to the
// pages' listeners.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "sets/path/page_text.h"
#include "shell/app.h"
#include "support/geometry.h"
#include "support/thread_check.h"

namespace orvel::shell {
namespace {

constexpr std::string_view kCloseRequested = "wevra://close-requested";

std::string_view drag_event_name(platform::FileDrag::Phase phase) {
  switch (phase) {
    case platform::FileDrag::Phase::enter:
      return "wevra://drag-enter";
    case platform::FileDrag::Phase::over:
      return "wevra://drag-over";
    case platform::FileDrag::Phase::drop:
      return "wevra://drag-drop";
    case platform::FileDrag::Phase::leave:
      return "wevra://drag-leave";
  }
  return "";
}

// The drag's payload, with the paths as the page writes them; fails for a path the page could not
// read back.
support::Result<std::string> drag_payload(const platform::FileDrag& drag) {
  using Phase = platform::FileDrag::Phase;
  if (drag.phase == Phase::leave) return std::string("null");
  nlohmann::json payload = nlohmann::json::object();
  if (drag.phase != Phase::over) {
    nlohmann::json paths = nlohmann::json::array();
    for (const auto& path : drag.paths) {
      auto text = sets::path::page_text_of(path);
      if (!text) return support::make_error("path contains invalid UTF-8 characters");
      paths.push_back(std::move(text).value());
    }
    payload["paths"] = std::move(paths);
  }
  payload["position"] = support::position_json(drag.position);
  return event_bus::payload_text(payload);
}

}  // namespace

void App::emit_window_event(std::string_view label, std::string_view event,
                            std::string payload_json) {
  // Nothing waits for the shell's own events: a web view that no longer takes scripts misses them.
  (void)events_.emit_json(event, event_bus::Recipients::window_event(std::string(label)),
                          std::move(payload_json));
}

void App::file_drag(std::string_view label, platform::FileDrag drag) {
  if (drag.phase == platform::FileDrag::Phase::drop) {
    // The user's drop widens the file-system scope before the page hears of it: a file as itself,
    // anything else as a folder with everything below it. One path that cannot be admitted does
    // not stop the others.
    for (const auto& path : drag.paths) (void)fs_scope_.admit_dropped(path);
  }
  auto payload = drag_payload(drag);
  if (!payload) return;  // the event is not delivered at all
  // A window whose web views share its label hears its drags as an emit to that label.
  const auto recipients =
      webviews_of_window_bear_its_label(label)
          ? event_bus::Recipients::of(event_bus::EventTarget::any_label(std::string(label)))
          : event_bus::Recipients::window_event(std::string(label));
  (void)events_.emit_json(drag_event_name(drag.phase), recipients, std::move(payload).value());
}

void App::window_resized(std::string_view label, support::PhysicalSize inner) {
  emit_window_event(label, "wevra://resize", support::size_json(inner).dump());
}

void App::window_moved(std::string_view label, support::PhysicalPosition position) {
  emit_window_event(label, "wevra://move", support::position_json(position).dump());
}

void App::focus_changed(std::string_view label, bool focused) {
  emit_window_event(label, focused ? "wevra://focus" : "wevra://blur", "null");
}

void App::scale_changed(std::string_view label, double scale_factor, support::PhysicalSize inner) {
  const nlohmann::json payload = {{"scaleFactor", scale_factor},
                                  {"size", support::size_json(inner)}};
  emit_window_event(label, "wevra://scale-change", payload.dump());
}

void App::theme_changed(std::string_view label, platform::Theme theme) {
  emit_window_event(label, "wevra://theme-changed",
                    theme == platform::Theme::dark ? "\"dark\"" : "\"light\"");
}

bool App::close_requested(std::string_view label) {
  // Asked before the event goes out; the event goes out either way.
  const bool keep_open = events_.has_window_listener(label, kCloseRequested);
  emit_window_event(label, kCloseRequested, "null");
  return keep_open;
}

void App::document_replaced(std::string_view webview_label) {
  end_document(webview_label);
}

void App::document_started(std::string_view webview_label, const platform::PageDocument& document) {
  support::assert_main_thread();
  // A document named while another is shown had no commit of its own: the other has ended all
  // the same.
  const ipc::ShownDocument shown = documents_.shown(webview_label);
  if (shown.known() && shown.token != document.token) end_document(webview_label);
  documents_.identify(webview_label, document.token, document.origin);
}

// When the process that ran a web view's page ends while the program goes on: the page comes back,
// or, when it keeps ending, a page that explains.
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
