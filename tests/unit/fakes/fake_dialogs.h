#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/dialogs.h"

namespace orvel::fakes {

// Dialogs that record what they were asked to show and stay open until the test plays the user:
// `messages.back().done(id)` presses a button, `choosers.back().done({...})` picks. A dialog closed
// through its closer completes with nothing chosen and is marked `closed`.
class FakeDialogs final : public platform::Dialogs {
 public:
  struct Message {
    platform::MessageRequest request;
    platform::NativeWindow* owner = nullptr;
    platform::MessageDone done;
    bool closed = false;
  };
  struct Chooser {
    platform::FileRequest request;
    platform::NativeWindow* owner = nullptr;
    platform::FilesDone done;
    bool closed = false;
  };

  platform::CloseDialog show_message(const platform::MessageRequest& request,
                                     platform::NativeWindow* owner,
                                     platform::MessageDone done) override {
    messages.push_back({request, owner, std::move(done)});
    return [this, at = messages.size() - 1] { close(messages[at], std::nullopt); };
  }
  platform::CloseDialog show_file_chooser(const platform::FileRequest& request,
                                          platform::NativeWindow* owner,
                                          platform::FilesDone done) override {
    choosers.push_back({request, owner, std::move(done)});
    return [this, at = choosers.size() - 1] {
      close(choosers[at], std::vector<std::filesystem::path>{});
    };
  }

  std::vector<Message> messages;
  std::vector<Chooser> choosers;

 private:
  template <class Shown, class Outcome>
  static void close(Shown& shown, Outcome nothing) {
    if (shown.closed || !shown.done) return;
    shown.closed = true;
    std::exchange(shown.done, nullptr)(std::move(nothing));
  }
};

}  // namespace orvel::fakes
