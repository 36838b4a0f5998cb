// The URL parser. The input is a URL, or a base URL on its first line and a reference on the
// rest. A parsed URL serialises to ASCII, and its serialisation parses to the same URL (the
// standard's serialiser is idempotent); its origin is either "null" or a scheme, host and port.

#include <algorithm>

#include "fuzz_support.h"
#include "support/url.h"

namespace {

using orvel::fuzz::check;
using orvel::support::Url;

void check_url(const Url& url) {
  const std::string& href = url.href();
  check(std::all_of(href.begin(), href.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }),
        "a serialised URL is ASCII", href);
  const auto again = Url::parse(href);
  check(again.ok(), "a serialised URL parses", href);
  check(again->href() == href, "serialising is idempotent", href + " became " + again->href());
  check(again->origin() == url.origin(), "the origin survives the round trip", href);
  const std::string origin = url.origin();
  check(origin == "null" || origin.find("://") != std::string::npos, "an origin is null or a tuple",
        origin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orvel::fuzz::text_of(data, size);
  const std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) {
    if (auto url = Url::parse(text)) check_url(*url);
    return 0;
  }
  const auto base = Url::parse(text.substr(0, newline));
  if (!base) return 0;
  check_url(*base);
  if (auto url = Url::parse(text.substr(newline + 1), &base.value())) check_url(*url);
  return 0;
}
