#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orvel::support {

// A semantic version (semver.org 2.0.0).
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after '-'
  std::vector<std::string> build;        // dot-separated identifiers after '+'

  [[nodiscard]] std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;

  // Strict: three numbers without leading zeros, identifiers of [0-9A-Za-z-], no empty identifier,
  // no leading zero in a numeric pre-release identifier, numbers within 64 bits.
  [[nodiscard]] static Result<SemVer> parse(std::string_view text);
};

}  // namespace orvel::support
