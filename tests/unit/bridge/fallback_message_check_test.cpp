/*
 * Runs the fallback message reader's check over every input that inputs() builds from three seed
 * messages (each prefix, each one-byte replacement from a fixed character set, and two thousand
 * pseudo-random strings) and expects none to throw.
 */
#include "common/fallback_message_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::bridge {
namespace {

const std::vector<std::string> kSeeds = {
    R"({"cmd":"plugin:fs|write","callback":4294967295,"error":0,"payload":{"a":[1,-2.5e3,"\u00e9\ud83d\ude00"],"b":null},)"
    R"("options":{"headers":{"X-A":"v","x-a":"w"},"customProtocolIpcBlocked":true},"__WEVRA_INVOKE_KEY__":"k"})",
    R"(["c",1,2,[true,false,{}],null,"key"])",
    "{\"cmd\":\"c\",\n\"callback\":1,\r\n\"error\":2,\t\"payload\":\"x\",\"__WEVRA_INVOKE_KEY__\":"
    "\"k\"}  ",
};

// What a fuzzer starts from and does first: every prefix and every one-byte change of the seeds,
// and noise.
std::vector<std::string> inputs() {
  std::vector<std::string> out;
  for (const std::string& seed : kSeeds) {
    // n runs up to seed.size() inclusive, so both the empty string and the whole seed are tried.
    for (std::size_t n = 0; n <= seed.size(); ++n) out.push_back(seed.substr(0, n));
    for (std::size_t i = 0; i < seed.size(); ++i) {
      for (const char c : std::string_view("\"\\{}[]:,0-\n\x01\xff ")) {
        std::string changed = seed;
        changed[i] = c;
        out.push_back(std::move(changed));
      }
    }
  }
  std::uint32_t state = 12345;
  for (int k = 0; k < 2000; ++k) {
    std::string noise;
    // k % 64 makes the noise lengths cycle from 0 to 63.
    for (int n = 0; n < k % 64; ++n) {
      // A linear congruential step wrapping modulo 2^32; the fixed start state makes the noise
      // identical on every run.
      state = state * 1664525u + 1013904223u;
      noise += "{}[]\",:0123456789.eE+-tfnaulrs\\u \n\xc3\xa9"[(state >> 24) % 37];
    }
    out.push_back(std::move(noise));
  }
  return out;
}

TEST(FallbackMessageCheck, TheReaderKeepsItsPromisesOnSeedsTheirMutationsAndNoise) {
  for (const std::string& input : inputs()) {
    EXPECT_NO_THROW(check_fallback_message_reader(input)) << input;
  }
}

}  // namespace
}  // namespace orvel::bridge
