#include "bridge/wrong_key_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace orvel::bridge {
namespace {

using Clock = WrongKeyReport::Clock;
using namespace std::chrono_literals;

constexpr std::string_view kStart = "__WEVRA_INVOKE_KEY__ expected <hidden> but received ";

TEST(WrongKeyLine, NamesTheCommandAndOriginWithAShortEscapedPrefixOfTheKey) {
  struct Case {
    WrongKeyRequest request;
    std::string shown;  // after kStart
  };
  const std::string long_key(8192, 'k');
  const std::vector<Case> cases = {
      {{"a-wrong-key", "plugin:app|version", "http://127.0.0.1:4000/"},
       "a-wrong-key for plugin:app|version from http://127.0.0.1:4000/"},
      {{long_key, "plugin:app|version", "https://app.orvel.fr/"},
       "kkkkkkkkkkkkkkkk... (8192 bytes) for plugin:app|version from https://app.orvel.fr/"},
      {{"", "x", "https://a.example/"}, "\"\" for x from https://a.example/"},
      // Anything that could break the line, or pass for another part of it, is escaped.
      {{"a b\\\"\n\x01\xc3\xa9", "cmd\r\nfake line", "https://\xff.example/"},
       "a\\x20b\\x5C\\x22\\x0A\\x01\\xC3\\xA9 for cmd\\x0D\\x0Afake\\x20line from "
       "https://\\xFF.example/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrong_key_line(c.request), std::string(kStart) + c.shown + "\n") << c.shown;
  }
  // A command or origin of any length is cut too.
  const std::string line = wrong_key_line({long_key, long_key, long_key});
  EXPECT_LT(line.size(), 400u) << line;
  EXPECT_NE(line.find("... (8192 bytes) from "), std::string::npos) << line;
}

// What a document's address may hold beyond its origin (credentials, a path, a token in the query
// or fragment) stays out of the report.
TEST(WrongKeyLine, TheOriginIsSchemeHostAndPortOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://app.orvel.fr/dashboard/?token=s3cret#/page", "https://app.orvel.fr"},
      {"http://127.0.0.1:4000/", "http://127.0.0.1:4000"},
      {"https://user:password@h.example:443/x", "https://h.example"},
      {"wevra://localhost/index.html", "wevra://localhost"},
      {"data:text/html,secret", "data:"},
  };
  for (const auto& [url, origin] : cases) {
    const auto parsed = support::Url::parse(url);
    ASSERT_TRUE(parsed.ok()) << url;
    EXPECT_EQ(requesting_origin(parsed.value()), origin) << url;
  }
}

// A report on a clock the test moves, writing into `lines` and noting the wake-ups it asks for.
class WrongKeyBursts : public ::testing::Test {
 protected:
  void call(std::string_view command = "plugin:app|version") {
    report_.report({"wrong", command, "https://app.example/"});
  }
  // Runs what the waker would: flush_due at the time asked, if one is.
  void wake_if_asked() {
    if (!asked_) return;
    now_ = std::max(now_, *asked_);
    asked_.reset();
    report_.flush_due();
  }

  Clock::time_point now_ = Clock::time_point{} + 1000h;
  std::vector<std::string> lines_;
  std::optional<Clock::time_point> asked_;
  std::optional<Clock::time_point> last_asked_;
  std::size_t wakes_ = 0;
  WrongKeyReport report_{[this] { return now_; },
                         [this](std::string_view line) { lines_.emplace_back(line); },
                         [this](Clock::time_point when) {
                           // Each wake-up is later than the one before: the process's waker
                           // keeps only the latest.
                           EXPECT_TRUE(!last_asked_ || when > *last_asked_);
                           asked_ = when;
                           last_asked_ = when;
                           ++wakes_;
                         }};
};

TEST_F(WrongKeyBursts, TheFirstHasItsLineAtOnceTheRestACountWhenTheWindowEnds) {
  const Clock::time_point start = now_;
  call();
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0],
            std::string(kStart) + "wrong for plugin:app|version from https://app.example/\n");
  EXPECT_FALSE(asked_);  // nothing to count yet: no wake-up

  for (int i = 0; i < 1999; ++i) {
    now_ += 100us;
    call(i == 1998 ? "plugin:fs|write_file" : "plugin:app|version");
  }
  EXPECT_EQ(lines_.size(), 1u);
  EXPECT_EQ(wakes_, 1u);  // one wake-up for the window, not one per call
  ASSERT_TRUE(asked_);
  EXPECT_EQ(*asked_, start + 1s);

  // Before the window's end nothing is due.
  now_ = start + 999ms;
  report_.flush_due();
  EXPECT_EQ(lines_.size(), 1u);
  wake_if_asked();
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[1], std::string(kStart) +
                           "1999 more wrong keys within 1 s, the last for plugin:fs|write_file "
                           "from https://app.example/\n");
}

// Two lines a window, windows twice as long while calls go on, at most a minute: ten minutes of a
// call every 10 ms are a few dozen lines, and every call is in them.
TEST_F(WrongKeyBursts, AFloodThatGoesOnGetsTwoLinesAMinuteAndLosesNoCall) {
  const std::regex count_line(std::string(kStart) +
                              R"((\d+) more wrong keys? within (\d+) s, .*\n)");
  std::uint64_t calls = 0;
  const Clock::time_point end = now_ + 10min;
  while (now_ < end) {
    call();
    ++calls;
    now_ += 10ms;
    if (asked_ && now_ >= *asked_) wake_if_asked();
  }
  wake_if_asked();
  std::uint64_t seen = 0;
  std::vector<std::string> windows;
  for (const std::string& line : lines_) {
    std::smatch match;
    if (std::regex_match(line, match, count_line)) {
      seen += std::stoull(match[1]);
      windows.push_back(match[2]);
    } else {
      EXPECT_TRUE(line.starts_with(std::string(kStart) + "wrong for ")) << line;
      ++seen;
    }
  }
  EXPECT_EQ(seen, calls);
  EXPECT_LE(lines_.size(), 32u);
  ASSERT_GE(windows.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(windows.begin(), windows.begin() + 8),
            (std::vector<std::string>{"1", "2", "4", "8", "16", "32", "64", "64"}));

  // A quiet spell as long as the window: the next burst starts at one second again.
  lines_.clear();
  now_ += 64s;
  call();
  call();
  ASSERT_TRUE(asked_);
  EXPECT_EQ(*asked_, now_ + 1s);
  EXPECT_EQ(lines_.size(), 1u);
}

// A call after a window's end writes its count before the waker does, and opens the next window,
// whose wake-up comes later than the one still pending.
TEST_F(WrongKeyBursts, ACallAfterTheWindowWritesItsCountAndAsksForTheNextWindowsEnd) {
  const Clock::time_point start = now_;
  call();
  call();
  ASSERT_EQ(asked_, start + 1s);
  now_ = start + 1500ms;  // the waker has not run yet
  call();
  call();
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_TRUE(lines_[1].find("1 more wrong key within 1 s") != std::string::npos) << lines_[1];
  EXPECT_EQ(asked_, start + 1500ms + 2s);
  wake_if_asked();
  ASSERT_EQ(lines_.size(), 4u);
  EXPECT_TRUE(lines_[3].find("1 more wrong key within 2 s") != std::string::npos) << lines_[3];
}

TEST_F(WrongKeyBursts, AQuietEndOfAWindowAndTheWayOut) {
  // A single call: its window ends with nothing to count, and writes nothing.
  call();
  now_ += 5s;
  report_.flush_due();
  EXPECT_EQ(lines_.size(), 1u);

  // The way out writes what is counted so far, once.
  call();
  call();
  call();
  report_.flush();
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[2], std::string(kStart) +
                           "2 more wrong keys within 1 s, the last for plugin:app|version from "
                           "https://app.example/\n");
  report_.flush();
  wake_if_asked();
  EXPECT_EQ(lines_.size(), 3u);
}

}  // namespace
}  // namespace orvel::bridge
