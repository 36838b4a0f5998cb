#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel::context {

using Bytes = std::vector<std::uint8_t>;

// One content-security-policy hash, e.g. "'sha256-...'".
struct CspHash {
  std::string value;
  friend bool operator==(const CspHash&, const CspHash&) = default;
};

// The front end's files as the program carries them: compressed contents by path, hashes that apply
// to every HTML file and hashes per HTML file. Empty here: the front end is remote.
struct EmbeddedAssets {
  std::map<std::string, std::span<const std::uint8_t>, std::less<>> files;
  std::vector<CspHash> global_hashes;
  std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes;
};

// Decompresses one stored file; nullopt when the bytes do not decompress.
using AssetDecoder = std::function<std::optional<Bytes>(std::span<const std::uint8_t>)>;

// What the window shell asks of the front end's files.
class AssetStore {
 public:
  AssetStore(EmbeddedAssets assets, AssetDecoder decoder);

  void set_up() const {}
  // The decompressed contents of `key`, or nullopt when it is missing or does not decompress.
  [[nodiscard]] std::optional<Bytes> get(std::string_view key) const;
  // Every file as stored (compressed), in key order.
  [[nodiscard]] std::vector<std::pair<std::string, std::span<const std::uint8_t>>> iterate() const;
  // The global hashes, then those of `html_path`.
  [[nodiscard]] std::vector<CspHash> csp_hashes(std::string_view html_path) const;

 private:
  EmbeddedAssets assets_;
  AssetDecoder decoder_;
};

// No decoder is linked into this build: stored files would answer none, which is also what the
// empty store of this application answers for every key.
[[nodiscard]] AssetDecoder no_asset_decoder();

}  // namespace orvel::context
