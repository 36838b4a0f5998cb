#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/mutex.h"
#include "support/result.h"
#include "support/url.h"

namespace orvel::bridge {

// The parsed form of the last few "Origin" header texts. A page sends the same origin with every
// call, so the URL parser runs once per origin text rather than once per call. A text is answered
// from the cache only when it is byte for byte the text that was parsed; texts that do not parse
// are not kept, and a new text replaces the oldest, so a page cannot make it grow. Safe to share
// between threads.
class OriginCache {
 public:
  static constexpr std::size_t kSize = 4;

  // What support::Url::parse(text) gives.
  [[nodiscard]] support::Result<support::Url> parse(std::string_view text);
  // How many texts are kept.
  [[nodiscard]] std::size_t size() const;

 private:
  struct Entry {
    std::string text;
    support::Url url;
  };
  // The kept parse of `text`, or nullptr; with the lock held.
  [[nodiscard]] const support::Url* find(std::string_view text) const ORVEL_REQUIRES(mutex_);

  mutable support::Mutex mutex_;
  std::array<std::optional<Entry>, kSize> entries_ ORVEL_GUARDED_BY(mutex_);
  // The entry the next new text replaces (the oldest).
  std::size_t next_ ORVEL_GUARDED_BY(mutex_) = 0;
};

}  // namespace orvel::bridge
