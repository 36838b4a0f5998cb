/*
 * Answers the window shell's questions about the embedded front-end files from one EmbeddedAssets
 * value, decompressing each file through the decoder it was given.
 */
#include "context/asset_store.h"

namespace orvel::context {

AssetStore::AssetStore(EmbeddedAssets assets, AssetDecoder decoder)
    : assets_(std::move(assets)), decoder_(std::move(decoder)) {}

std::optional<Bytes> AssetStore::get(std::string_view key) const {
  const auto it = assets_.files.find(key);
  // A missing key and an empty decoder both give nullopt, and a decoder that fails gives nullopt
  // too.
  if (it == assets_.files.end() || !decoder_) return std::nullopt;
  return decoder_(it->second);
}

std::vector<std::pair<std::string, std::span<const std::uint8_t>>> AssetStore::iterate() const {
  return {assets_.files.begin(), assets_.files.end()};
}

std::vector<CspHash> AssetStore::csp_hashes(std::string_view html_path) const {
  // This starts as a copy of the global hashes, so appending a page's hashes leaves the store
  // unchanged.
  std::vector<CspHash> hashes = assets_.global_hashes;
  if (const auto it = assets_.page_hashes.find(html_path); it != assets_.page_hashes.end()) {
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  }
  return hashes;
}

AssetDecoder no_asset_decoder() {
  return [](std::span<const std::uint8_t>) -> std::optional<Bytes> { return std::nullopt; };
}

}  // namespace orvel::context
