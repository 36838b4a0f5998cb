#include "support/utf8.h"

#include "support/url_detail.h"

namespace orvel::support {

std::string to_valid_utf8(std::string_view input) {
  return url_detail::to_valid_utf8(input);
}

}  // namespace orvel::support
