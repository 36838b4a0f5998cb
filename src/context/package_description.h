#pragma once

#include <string>
#include <string_view>

#include "support/semver.h"

namespace orvel::context {

// The description is spelled with escapes so that the source file's encoding cannot change its
// bytes: an em dash (U+2014) and an e with acute accent (U+00E9).
inline constexpr std::string_view kPackageDescriptionText =
    "Orvel \xE2\x80\x94 tableau de bord m\xC3\xA9tier (desktop)";
static_assert(kPackageDescriptionText.size() == 43);

struct PackageDescription {
  std::string name;
  support::SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

}  // namespace orvel::context
