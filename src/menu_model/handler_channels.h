#pragma once

#include <map>
#include <string>
#include <string_view>

#include "channels/channel.h"
#include "support/mutex.h"

namespace orvel::menu_model {

// The channels on which the page hears of its items' activations, by menu id: one table for the
// process. Registering under an id that has a channel replaces it; the replaced channel ends when
// its last holder lets go. Any thread.
class HandlerChannels {
 public:
  void set(std::string id, channels::Channel channel);
  // Sends the id, as a JSON text, on the channel registered under it. Whether there is one, and
  // whether the send went out, is nobody's concern.
  void notify(std::string_view id) const;
  // Lets go of every channel.
  void clear();

 private:
  mutable support::Mutex mutex_;  // held for one registration or look-up
  std::map<std::string, channels::Channel, std::less<>> channels_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::menu_model
