#include "context/build_context.h"

#include <utility>

#include "acl/manifest_map.h"
#include "support/panic.h"

namespace orvel::context {
namespace {

constexpr std::string_view kProductName = "Orvel";
constexpr std::string_view kIdentifier = "fr.orvel.dashboard";

// Where start-up invokes the context build: every failed required value reports this site, so that
// a report points at the one call that stopped, whichever value failed.
constexpr support::PanicSite kContextBuildSite{"src\\lib", 98, 14};

template <class T>
T required(support::Result<T> result, std::string_view what, std::string_view input) {
  if (!result) {
    support::panic("called `required()` on an error: " + std::string(what) + " { input: \"" +
                       std::string(input) + "\", reason: \"" + result.error().message + "\" }",
                   kContextBuildSite);
  }
  return std::move(result).value();
}

AppSettings app_section(WindowSettings main_window) {
  AppSettings app;
  app.windows.push_back(std::move(main_window));
  return app;
}

BuildSettings build_section(const ContextTexts& texts) {
  BuildSettings build;
  build.dev_url = required(support::Url::parse(texts.dev_url), "UrlParseError", texts.dev_url);
  build.frontend =
      required(support::Url::parse(texts.frontend_url), "UrlParseError", texts.frontend_url);
  return build;
}

BundleSettings bundle_section() {
  BundleSettings bundle;
  bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                  "icons/icon.ico"};
  return bundle;
}

}  // namespace

AppContext build_context_from(const ContextTexts& texts, EmbeddedAssets assets) {
  // 1. Identity texts.
  std::string product_name(kProductName);
  std::string version_text(texts.version);
  std::string identifier(kIdentifier);
  // 2.-5. The sections.
  AppSettings app = app_section(main_window_settings());
  BuildSettings build = build_section(texts);
  BundleSettings bundle = bundle_section();
  // 6. The configuration; no service set has settings of its own.
  Configuration configuration{
      .schema = std::nullopt,
      .product_name = std::move(product_name),
      .main_binary_name = std::nullopt,
      .version = std::move(version_text),
      .identifier = std::move(identifier),
      .app = std::move(app),
      .build = std::move(build),
      .bundle = std::move(bundle),
      .plugins = {},
  };
  // 7. The asset store.
  AssetStore store(std::move(assets), no_asset_decoder());
  // 8. The package description.
  PackageDescription package{
      .name = std::string(kProductName),
      .version = required(support::SemVer::parse(texts.version), "SemVerError", texts.version),
      .authors = "Orvel",
      .description = kPackageDescriptionText,
      .package_name = "orvel",
  };
  // 9.-11. The permission data, the main window's resolved capability, the access authority. The
  // remote grants name the front end's host.
  acl::ManifestMap manifests = acl::build_manifest_map();
  const auto& frontend = std::get<support::Url>(*configuration.build.frontend);
  acl::ResolvedAccess resolved =
      required(acl::main_window_access(frontend.host()), "UrlPatternError", frontend.host());
  acl::AccessAuthority access(std::move(manifests), std::move(resolved));
  // 12. Assembly.
  return AppContext{
      .configuration = std::move(configuration),
      .package = std::move(package),
      .app_icon = std::nullopt,
      .default_window_icon = default_window_icon(),
      .access = std::move(access),
      .assets = std::move(store),
      .global_api_scripts = std::nullopt,
  };
}

}  // namespace orvel::context
