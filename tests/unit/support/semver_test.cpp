/*
 * Tests SemVer::parse on release, pre-release and build forms, the to_string round trip, and the
 * refusal of malformed text.
 */
#include "support/semver.h"

#include <gtest/gtest.h>

namespace orvel::support {
namespace {

TEST(SemVer, ParsesReleaseAndPreReleaseForms) {
  const auto plain = SemVer::parse("1.0.0");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->major, 1u);
  EXPECT_EQ(plain->minor, 0u);
  EXPECT_EQ(plain->patch, 0u);
  EXPECT_TRUE(plain->pre_release.empty());
  EXPECT_TRUE(plain->build.empty());
  EXPECT_EQ(plain->to_string(), "1.0.0");

  const auto full = SemVer::parse("1.0.0-rc.1+b.05");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->pre_release, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(full->build, (std::vector<std::string>{"b", "05"}));  // build metadata may lead with 0
  EXPECT_EQ(full->to_string(), "1.0.0-rc.1+b.05");

  // The largest 64-bit value is a valid major, and a hyphen inside a pre-release identifier
  // belongs to that identifier.
  const auto big = SemVer::parse("18446744073709551615.0.0-x-y");
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->major, 18446744073709551615ull);
  EXPECT_EQ(big->pre_release, (std::vector<std::string>{"x-y"}));
}

TEST(SemVer, RefusesMalformedVersions) {
  // These are refused: fewer or more than three parts, leading zeros in numbers, empty
  // identifiers, '_', surrounding spaces, a 'v' prefix, a minus sign, and one past the 64-bit
  // maximum.
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-01", "1.0.0-", "1.0.0+", "1.0.0-a..b",
        "1.0.0-a_b", " 1.0.0", "1.0.0 ", "v1.0.0", "1.-1.0", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(SemVer::parse(text).ok()) << text;
  }
}

}  // namespace
}  // namespace orvel::support
