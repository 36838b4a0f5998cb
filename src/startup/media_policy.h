#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/origin.h"
#include "platform/windowing.h"
#include "support/url.h"

namespace orvel::startup {

// Origins whose microphone and camera are granted in the main web view's profile, in this order.
inline constexpr std::array<std::string_view, 4> kMediaPermissionOrigins = {
    "http://localhost:5173", "http://127.0.0.1:5173", "http://wevra.localhost",
    "https://wevra.localhost"};
static_assert(kMediaPermissionOrigins[0].size() == 21 && kMediaPermissionOrigins[3].size() == 23);

inline constexpr std::array<platform::MediaKind, 2> kMediaPermissionKinds = {
    platform::MediaKind::microphone, platform::MediaKind::camera};

// Whose media requests are allowed without a prompt: the front end's origin, the shell's local
// origins and the four granted origins. A request of any other page is left to the engine, which
// denies it: the web view can reach other origins, and they must not get the microphone or camera.
class MediaPolicy {
 public:
  explicit MediaPolicy(std::vector<support::Url> trusted_origins);
  [[nodiscard]] platform::RequestDecision decide(const platform::MediaRequest& request) const;

 private:
  // The same exact scheme, host and port test that decides whether a command call is local.
  ipc::OriginClassifier trusted_;
};

// The trusted origins of this application.
[[nodiscard]] MediaPolicy media_policy_for(const support::Url* frontend,
                                           std::span<const std::string> local_origins);

// Installs the media policy on the main web view: the request handler, then the profile states of
// the four origins, microphone then camera for each, eight calls in all. Failures are dropped: the
// policy is a convenience for the page, not a condition of running.
void grant_media_permissions(platform::NativeWebview& webview, const MediaPolicy& policy);

}  // namespace orvel::startup
