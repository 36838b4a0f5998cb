#pragma once

#include <utility>

#include "platform/gtk/main_thread.h"
#include "platform/windowing.h"

namespace orvel::platform::gtk {

// A local-scheme request the shell has not finished yet. Dropped while it still holds the request
// (the shell gave no answer, as for a call with a wrong invoke key), it finishes the request with
// `fail`, so that the engine lets go of it: on the main thread, at once when dropped there,
// otherwise in a task posted to the loop. Once the loop has been asked to end nothing is finished.
template <class T, class Fail>
class UnfinishedRequest {
 public:
  UnfinishedRequest(MainThreadRef<T> request, MainThread& main, Fail fail)
      : request_(std::move(request)), main_(&main), fail_(std::move(fail)) {}
  UnfinishedRequest(UnfinishedRequest&&) noexcept = default;
  UnfinishedRequest& operator=(UnfinishedRequest&&) = delete;
  UnfinishedRequest(const UnfinishedRequest&) = delete;
  UnfinishedRequest& operator=(const UnfinishedRequest&) = delete;
  ~UnfinishedRequest() {
    if (!request_.get()) return;
    if (main_->is_current()) {
      if (main_->takes_work()) fail_(request_.get());
      return;  // the reference goes with this object, here
    }
    (void)main_->post([request = std::move(request_), fail = fail_] { fail(request.get()); });
  }

  // The request, to be finished by its answer: nothing is left to fail.
  [[nodiscard]] MainThreadRef<T> take() { return std::move(request_); }

 private:
  MainThreadRef<T> request_;
  MainThread* main_;
  Fail fail_;
};

// The responder of one local-scheme request. `finish(request, response)` hands the response to the
// engine; it runs on the main thread only: at once when the responder is called there, otherwise in
// a task posted to the loop, which takes the request's reference along. A responder dropped
// unanswered ends the request with `fail(request)`, on the main thread in the same way: the engine
// then frees it, and the page sees a failed load. Once the loop has been asked to end the request
// is not finished any more. However the responder ends (answered, dropped unanswered, on whichever
// thread), the request's reference goes back on the main thread.
template <class T, class Finish, class Fail>
[[nodiscard]] SchemeResponder scheme_reply(MainThreadRef<T> request, MainThread& main,
                                           Finish finish, Fail fail) {
  return [pending = UnfinishedRequest<T, Fail>(std::move(request), main, std::move(fail)), &main,
          finish](SchemeResponse response) mutable {
    MainThreadRef<T> request = pending.take();
    if (main.is_current()) {
      if (main.takes_work()) finish(request.get(), std::move(response));
      return;  // the reference goes with the responder, here
    }
    (void)main.post(
        [request = std::move(request), finish, response = std::move(response)]() mutable {
          finish(request.get(), std::move(response));
        });
  };
}

}  // namespace orvel::platform::gtk
