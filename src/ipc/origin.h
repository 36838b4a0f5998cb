#pragma once

#include <optional>
#include <vector>

#include "support/url.h"

namespace orvel::ipc {

// Where a call comes from, as the access check sees it.
struct CallOrigin {
  bool local = false;
  std::optional<support::Url> url;  // the request URL (the page's origin); none when opaque
};

// Decides whether a page counts as the application's own. A call is local only when its origin has
// exactly the scheme, host and port of one of the shell's local origins or of the front-end
// location; a look-alike host, another port or another scheme is remote.
class OriginClassifier {
 public:
  OriginClassifier(std::vector<support::Url> local_origins, std::optional<support::Url> frontend);

  [[nodiscard]] bool is_local(const support::Url& url) const;
  [[nodiscard]] CallOrigin classify(std::optional<support::Url> url) const;

 private:
  std::vector<support::Url> trusted_;
};

}  // namespace orvel::ipc
