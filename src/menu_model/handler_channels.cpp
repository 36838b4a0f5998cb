#include "menu_model/handler_channels.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace orvel::menu_model {

void HandlerChannels::set(std::string id, channels::Channel channel) {
  channels::Channel replaced;  // let go after the lock: its end notice may go out then
  const support::MutexLock lock(mutex_);
  auto& slot = channels_[std::move(id)];
  replaced = std::exchange(slot, std::move(channel));
}

void HandlerChannels::notify(std::string_view id) const {
  channels::Channel channel;
  {
    const support::MutexLock lock(mutex_);
    const auto it = channels_.find(id);
    if (it == channels_.end()) return;
    channel = it->second;
  }
  (void)channel.send(channels::json_message(nlohmann::json(std::string(id))));
}

void HandlerChannels::clear() {
  std::map<std::string, channels::Channel, std::less<>> released;  // let go after the lock
  const support::MutexLock lock(mutex_);
  released.swap(channels_);
}

}  // namespace orvel::menu_model
