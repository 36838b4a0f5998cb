#pragma once

#include <memory>
#include <utility>

#include "platform/gtk/main_thread.h"
#include "platform/windowing.h"

namespace orvel::platform::gtk {

// The responder of one local-scheme request. `finish(request, response)` hands the response to the
// engine; it runs on the main thread only: at once when the responder is called there, otherwise in
// a task posted to the loop, which takes the request's reference along. Once the loop has been
// asked to end the request is not finished any more. However the responder ends (answered, dropped
// unanswered, on whichever thread), the request's reference goes back on the main thread.
template <class T, class Finish>
[[nodiscard]] SchemeResponder scheme_reply(MainThreadRef<T> request, MainThread& main,
                                           Finish finish) {
  return [request = std::move(request), &main, finish](SchemeResponse response) mutable {
    if (main.is_current()) {
      if (main.takes_work()) finish(request.get(), std::move(response));
      return;  // the reference goes with the responder, here
    }
    auto moved = std::make_shared<MainThreadRef<T>>(std::move(request));
    (void)main.post([moved, finish, response = std::move(response)]() mutable {
      finish(moved->get(), std::move(response));
    });
  };
}

}  // namespace orvel::platform::gtk
