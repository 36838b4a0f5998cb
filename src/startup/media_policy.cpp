/*
 * Decides media requests by an exact list of trusted origins and installs that decision on a
 * native web view. media_policy_for gathers the list, decide answers each request, and
 * grant_media_permissions installs decide before setting the profile states.
 */
#include "startup/media_policy.h"

#include <utility>

namespace orvel::startup {

MediaPolicy::MediaPolicy(std::vector<support::Url> trusted_origins)
    : trusted_(std::move(trusted_origins), std::nullopt) {}

platform::RequestDecision MediaPolicy::decide(const platform::MediaRequest& request) const {
  // A request for neither microphone nor camera is left to the engine as it is.
  if (!request.microphone && !request.camera) return platform::RequestDecision::engine_default;
  const auto origin = support::Url::parse(request.origin);
  // An origin that does not parse is never allowed.
  if (origin && trusted_.is_local(origin.value())) return platform::RequestDecision::allow;
  return platform::RequestDecision::engine_default;
}

MediaPolicy media_policy_for(const support::Url* frontend,
                             std::span<const std::string> local_origins) {
  std::vector<support::Url> trusted;
  if (frontend) trusted.push_back(*frontend);
  for (const auto& text : local_origins) {
    // Local origins that fail to parse are skipped; the other trusted origins stay.
    if (auto url = support::Url::parse(text)) trusted.push_back(std::move(url).value());
  }
  for (const auto text : kMediaPermissionOrigins)
    trusted.push_back(support::Url::parse(text).value());
  return MediaPolicy(std::move(trusted));
}

// The handler captures the policy by value, so it does not depend on the caller's object.
void grant_media_permissions(platform::NativeWebview& webview, const MediaPolicy& policy) {
  (void)webview.set_media_request_handler(
      [policy](const platform::MediaRequest& request) { return policy.decide(request); });
  for (const auto origin : kMediaPermissionOrigins) {
    for (const auto kind : kMediaPermissionKinds) {
      (void)webview.set_permission_state(kind, origin, platform::PermissionState::allow);
    }
  }
}

}  // namespace orvel::startup
