#include "support/z85.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orvel::support {
namespace {

TEST(Z85, EncodesKnownVectors) {
  // The reference vector of the Z85 definition, and the extremes of one group.
  const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(encode_z85(hello).value(), "HelloWorld");
  const std::array<std::uint8_t, 4> zeros{};
  EXPECT_EQ(encode_z85(zeros).value(), "00000");
  const std::array<std::uint8_t, 4> ones{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(encode_z85(ones).value(), "%nSc0");
  EXPECT_EQ(encode_z85({}).value(), "");
}

TEST(Z85, RefusesLengthsThatAreNotWholeGroups) {
  const std::vector<std::uint8_t> three{1, 2, 3};
  EXPECT_FALSE(encode_z85(three).ok());
}

}  // namespace
}  // namespace orvel::support
