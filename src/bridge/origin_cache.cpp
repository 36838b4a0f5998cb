#include "bridge/origin_cache.h"

#include <algorithm>

namespace orvel::bridge {

const support::Url* OriginCache::find(std::string_view text) const {
  for (const auto& entry : entries_) {
    if (entry && entry->text == text) return &entry->url;
  }
  return nullptr;
}

support::Result<support::Url> OriginCache::parse(std::string_view text) {
  {
    const support::MutexLock lock(mutex_);
    if (const support::Url* url = find(text)) return *url;
  }
  // Parsed outside the lock; a thread that parsed the same new text first has kept it already.
  auto parsed = support::Url::parse(text);
  if (!parsed) return parsed;
  const support::MutexLock lock(mutex_);
  if (find(text)) return parsed;
  entries_[next_] = Entry{std::string(text), parsed.value()};
  next_ = (next_ + 1) % kSize;
  return parsed;
}

std::size_t OriginCache::size() const {
  const support::MutexLock lock(mutex_);
  return static_cast<std::size_t>(
      std::ranges::count_if(entries_, [](const auto& entry) { return entry.has_value(); }));
}

}  // namespace orvel::bridge
