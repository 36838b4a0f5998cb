#include "ipc/origin.h"

namespace orvel::ipc {
namespace {

bool same_scheme_host_port(const support::Url& a, const support::Url& b) {
  // Hosts are stored lower-case by the parser, and a default port written out is stored as none.
  return a.scheme() == b.scheme() && a.has_host() && b.has_host() && a.host() == b.host() &&
         a.port() == b.port();
}

}  // namespace

OriginClassifier::OriginClassifier(std::vector<support::Url> local_origins,
                                   std::optional<support::Url> frontend)
    : trusted_(std::move(local_origins)) {
  if (frontend) trusted_.push_back(std::move(*frontend));
}

bool OriginClassifier::is_local(const support::Url& url) const {
  for (const auto& trusted : trusted_) {
    if (same_scheme_host_port(url, trusted)) return true;
  }
  return false;
}

CallOrigin OriginClassifier::classify(std::optional<support::Url> url) const {
  const bool local = url && is_local(*url);
  return CallOrigin{local, std::move(url)};
}

}  // namespace orvel::ipc
