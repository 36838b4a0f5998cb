#include "bridge/origin_cache.h"

namespace orvel::bridge {

support::Result<support::Url> OriginCache::parse(std::string_view text) {
  for (const auto& entry : entries_) {
    if (entry && entry->text == text) return entry->url;
  }
  auto parsed = support::Url::parse(text);
  if (!parsed) return parsed;
  entries_[next_] = Entry{std::string(text), parsed.value()};
  next_ = (next_ + 1) % kSize;
  return parsed;
}

}  // namespace orvel::bridge
