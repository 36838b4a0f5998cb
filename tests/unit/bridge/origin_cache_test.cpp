#include "bridge/origin_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel::bridge {
namespace {

// Texts that parse and texts that do not, with look-alikes that differ only in case, a port or a
// trailing slash: more than the cache keeps, so that entries are replaced between readings.
const std::vector<std::string> kTexts = {
    "https://app.orvel.fr",
    "https://APP.orvel.fr",
    "https://app.orvel.fr/",
    "https://app.orvel.fr:443",
    "https://app.orvel.fr:8443",
    "wevra://localhost",
    "http://127.0.0.1:3000",
    "null",
    "",
    "https://",
    "https://app.orvel.fr.evil.example",
};

void expect_same(const support::Result<support::Url>& cached,
                 const support::Result<support::Url>& parsed, const std::string& text) {
  ASSERT_EQ(static_cast<bool>(cached), static_cast<bool>(parsed)) << text;
  if (parsed) {
    EXPECT_EQ(cached.value().href(), parsed.value().href()) << text;
  } else {
    EXPECT_EQ(cached.error().message, parsed.error().message) << text;
  }
}

TEST(OriginCache, AnswersWhatTheParserAnswersAndKeepsAtMostItsSize) {
  OriginCache cache;
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& text : kTexts) {
      expect_same(cache.parse(text), support::Url::parse(text), text);
      EXPECT_LE(cache.size(), OriginCache::kSize);
    }
  }
  // One page's origin again and again is kept once.
  OriginCache one;
  for (int i = 0; i < 10; ++i) (void)one.parse("https://app.orvel.fr");
  EXPECT_EQ(one.size(), 1u);
}

}  // namespace
}  // namespace orvel::bridge
