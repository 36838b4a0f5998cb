#pragma once

#include <cstdint>
#include <string>

#include "bridge/bridge_calls.h"
#include "channels/channel.h"
#include "ipc/answer.h"

namespace orvel::bridge {

// Where the answer to one fallback message goes, and how.
struct PostMessageRoute {
  ipc::Document document;  // the document that posted the message
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // The page cannot use the bridge scheme: no callback channel, whose large messages would be
  // fetched over it.
  bool custom_protocol_ipc_blocked = false;
};

// Hands one answer to the page as scripts. Errors go to the error identifier in the JSON callback
// form. Raw bytes, and JSON objects and arrays, go once through a callback channel when it may be
// used (never for the channel-data fetch, never when the page's bridge is blocked); otherwise raw
// bytes go as an array of their values and JSON as it is, in the JSON callback form. A JSON text
// that is not one JSON value reaches the error identifier as its "JSON error: ..." text. Any
// thread; a script that cannot be handed over is dropped.
void deliver_fallback_answer(const channels::ChannelServices& services,
                             const PostMessageRoute& route, ipc::CommandAnswer answer);

// As deliver_fallback_answer, for an answer the bridge's record keeps: raw bytes that go through a
// callback channel are the kept ones, by reference, not a copy.
void deliver_kept_answer(const channels::ChannelServices& services, const PostMessageRoute& route,
                         const KeptAnswer& answer);

// The responder of one fallback message. Released unanswered (a wrong invoke key), it sends
// nothing.
[[nodiscard]] ipc::Responder postmessage_responder(channels::ChannelServices services,
                                                   PostMessageRoute route);

}  // namespace orvel::bridge
