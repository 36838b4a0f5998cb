#pragma once

#include <optional>
#include <vector>

#include "platform/dialogs.h"

namespace orvel::fakes {

// Dialogs that record what they were asked to show and stay open until the test plays the user:
// `messages.back().done(id)` presses a button, `choosers.back().done({...})` picks.
class FakeDialogs final : public platform::Dialogs {
 public:
  struct Message {
    platform::MessageRequest request;
    platform::NativeWindow* owner = nullptr;
    platform::MessageDone done;
  };
  struct Chooser {
    platform::FileRequest request;
    platform::NativeWindow* owner = nullptr;
    platform::FilesDone done;
  };

  void show_message(const platform::MessageRequest& request, platform::NativeWindow* owner,
                    platform::MessageDone done) override {
    messages.push_back({request, owner, std::move(done)});
  }
  void show_file_chooser(const platform::FileRequest& request, platform::NativeWindow* owner,
                         platform::FilesDone done) override {
    choosers.push_back({request, owner, std::move(done)});
  }

  std::vector<Message> messages;
  std::vector<Chooser> choosers;
};

}  // namespace orvel::fakes
