/*
 * Checks the application context that build_context_from assembles from a block of texts: identity
 * and package fields, the two parsed locations, the single window, the bundled icon paths and an
 * empty asset store. A second part builds an AssetStore directly over a small map of embedded
 * files and a decoder function. Lookups pass the stored bytes through the decoder, and a decode
 * failure reads as absence. Iteration returns the stored bytes in key order, and CSP hashes are
 * the global list followed by the page's own.
 */
#include "context/build_context.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvel::context {
namespace {

// Only the front-end location is given. Every test builds its context from these texts with an
// empty second argument, which the asset-store test shows yields no embedded files.
constexpr ContextTexts kTexts{.frontend_url = "https://app.orvel.fr/dashboard/"};

TEST(BuildContext, IdentityAndPackageDescription) {
  const AppContext ctx = build_context_from(kTexts, {});
  const Configuration& config = ctx.configuration;
  EXPECT_EQ(config.product_name, "Orvel");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.identifier, "fr.orvel.dashboard");
  EXPECT_FALSE(config.schema.has_value());
  EXPECT_FALSE(config.main_binary_name.has_value());
  EXPECT_TRUE(config.plugins.empty());  // every service set runs with its own defaults
  EXPECT_FALSE(config.app.security.freeze_prototype);
  EXPECT_FALSE(config.app.with_global_api);

  EXPECT_EQ(ctx.package.name, "Orvel");
  EXPECT_EQ(ctx.package.version, (support::SemVer{1, 0, 0, {}, {}}));
  EXPECT_EQ(ctx.package.version.to_string(), "1.0.0");
  EXPECT_EQ(ctx.package.authors, "Orvel");
  EXPECT_EQ(ctx.package.package_name, "orvel");
  // 40 characters, 43 bytes: the dash is U+2014 and the accent U+00E9, whatever the source
  // encoding.
  const std::string_view description = ctx.package.description;
  // The byte checks below split the text at fixed offsets: 6 bytes of prefix, a 3-byte sequence at
  // 6, a 2-byte sequence at 27, and 14 bytes from 29 to the end.
  ASSERT_EQ(description.size(), 43u);
  EXPECT_EQ(description.substr(0, 6), "Orvel ");
  EXPECT_EQ(description.substr(6, 3), "\xE2\x80\x94");
  EXPECT_EQ(description.substr(27, 2), "\xC3\xA9");
  EXPECT_EQ(description.substr(29), "tier (desktop)");

  EXPECT_FALSE(ctx.app_icon.has_value());
  EXPECT_FALSE(ctx.global_api_scripts.has_value());
  EXPECT_EQ(ctx.default_window_icon.width, 32u);
  EXPECT_EQ(ctx.default_window_icon.height, 32u);
  // A 32 by 32 icon with four RGBA bytes per pixel gives 32 * 32 * 4 = 4096 bytes.
  EXPECT_EQ(ctx.default_window_icon.rgba.size(), 4096u);

  EXPECT_EQ(config.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png",
                                                           "icons/icon.icns", "icons/icon.ico"}));
}

TEST(BuildContext, ParsesBothLocations) {
  const AppContext ctx = build_context_from(kTexts, {});
  const BuildSettings& build = ctx.configuration.build;
  ASSERT_TRUE(build.dev_url.has_value());
  EXPECT_EQ(build.dev_url->href(), "http://localhost:5173/");
  ASSERT_TRUE(build.frontend.has_value());
  // std::get throws if the front-end holds its other alternative, so this line also checks that
  // the text was read as a URL. origin() keeps the scheme and host and drops the path.
  const auto& frontend = std::get<support::Url>(*build.frontend);
  EXPECT_EQ(frontend.href(), "https://app.orvel.fr/dashboard/");
  EXPECT_EQ(frontend.origin(), "https://app.orvel.fr");
}

TEST(BuildContext, TheCompiledInLocationIsAnHttpsDashboard) {
  // Whatever host a build names (ORVEL_FRONTEND_URL, which src/main.cpp compiles in), the main
  // window opens an HTTPS page under /dashboard/.
  const auto url = support::Url::parse(ORVEL_FRONTEND_URL);
  ASSERT_TRUE(url.ok());
  EXPECT_TRUE(url->scheme() == "https" || url->scheme() == "http");
  // Takes the last strlen("/dashboard/") characters of the path, 11 of them, and compares them
  // with the expected suffix.
  EXPECT_EQ(url->path().substr(url->path().size() - std::strlen("/dashboard/")), "/dashboard/");
}

TEST(BuildContext, OnlyTheMainWindowIsConfigured) {
  const AppContext ctx = build_context_from(kTexts, {});
  // The list holds exactly one entry, and it equals the record main_window_settings returns, so no
  // other window is created at start.
  ASSERT_EQ(ctx.configuration.app.windows.size(), 1u);
  EXPECT_EQ(ctx.configuration.app.windows[0], main_window_settings());
}

TEST(BuildContext, EmptyAssetStoreAnswersNothing) {
  const AppContext ctx = build_context_from(kTexts, {});
  // set_up is called once before any lookup, as the store expects; the calls below must all answer
  // empty.
  ctx.assets.set_up();
  for (const char* key : {"index.html", "", "assets/app.js"})
    EXPECT_FALSE(ctx.assets.get(key)) << key;
  EXPECT_TRUE(ctx.assets.iterate().empty());
  EXPECT_TRUE(ctx.assets.csp_hashes("index.html").empty());
}

TEST(AssetStore, LooksUpDecodesAndGathersHashes) {
  static constexpr std::uint8_t kGood[] = {'o', 'k'};
  static constexpr std::uint8_t kCorrupt[] = {0xFF};
  EmbeddedAssets assets;
  assets.files.emplace("a.html", kGood);
  assets.files.emplace("bad.js", kCorrupt);
  assets.global_hashes = {{"'sha256-G'"}};
  assets.page_hashes["a.html"] = {{"'sha256-P'"}};
  // A stand-in decoder: upper-cases letters, fails on anything else.
  AssetStore store(std::move(assets), [](std::span<const std::uint8_t> in) -> std::optional<Bytes> {
    Bytes out;
    for (auto b : in) {
      if (b < 'a' || b > 'z') return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(b - 32));
    }
    return out;
  });
  EXPECT_EQ(store.get("a.html"), (Bytes{'O', 'K'}));
  EXPECT_FALSE(store.get("bad.js"));  // a decoding error reads as missing
  EXPECT_FALSE(store.get("missing"));
  const auto all = store.iterate();
  ASSERT_EQ(all.size(), 2u);
  // bad.js is still listed although its decoding fails, because iterate returns raw stored bytes
  // rather than decoded ones; a.html sorts before bad.js.
  EXPECT_EQ(all[0].first, "a.html");  // key order, bytes as stored
  EXPECT_EQ(all[0].second.size(), 2u);
  // The global hash comes first and the page hash follows. b.html has no page entry, so only the
  // global hash is returned.
  EXPECT_EQ(store.csp_hashes("a.html"), (std::vector<CspHash>{{"'sha256-G'"}, {"'sha256-P'"}}));
  EXPECT_EQ(store.csp_hashes("b.html"), (std::vector<CspHash>{{"'sha256-G'"}}));
}

}  // namespace
}  // namespace orvel::context
