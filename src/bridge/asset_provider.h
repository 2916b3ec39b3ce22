// The asset provider over an embedded table: unpacked content by exact key,
// the list of keys, the script hashes for a page's policy, and the request
// resolution that maps any request path to a key of the table.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge/embedded_asset.h"

namespace morvane::bridge {

// What goes out for one file: its bytes as sent and the content coding they
// carry ("br", or empty for the plain bytes). The bytes live as long as the
// provider.
struct AssetBody {
  std::string_view bytes;
  std::string_view encoding;
};

class AssetProvider {
 public:
  explicit AssetProvider(const AssetTable& table);
  ~AssetProvider();

  // The unpacked bytes of the file with this key ("/index.html"); none when
  // the key is not in the table or its data does not unpack.
  std::optional<std::string> get(std::string_view key) const;
  // The body for a client: the stored brotli bytes as they are when it
  // accepts brotli, else the unpacked bytes, unpacked on first use and kept
  // (none when the key is unknown or its data does not unpack). Safe to call
  // from many threads at once.
  std::optional<AssetBody> body(std::string_view key, bool accepts_brotli) const;
  bool contains(std::string_view key) const;
  // Every key, in table order.
  std::vector<std::string> keys() const;
  // The script hashes for the page at `key`: the global list (no page of
  // ours has hashes of its own).
  std::vector<std::string> script_hashes(std::string_view key) const;

  // The key that answers a request path: percent-decoded (invalid UTF-8
  // repaired), one trailing "/" dropped, empty meaning "index.html"; then the
  // exact key, key + ".html", key + "/index.html", and "/index.html". None
  // only when not even the entry page is in the table.
  std::optional<std::string> resolve(std::string_view request_path) const;
  // The same for a path that the HTTP server has already percent-decoded.
  std::optional<std::string> resolve_decoded(std::string_view path) const;

 private:
  struct Unpacked {
    std::once_flag once;
    std::optional<std::string> bytes;
  };
  const std::string* unpacked(std::size_t index) const;

  const AssetTable* table_;
  std::unordered_map<std::string_view, std::size_t> by_key_;  // key → index in the table
  std::unique_ptr<Unpacked[]> unpacked_;                      // per table entry
};

// "%41" → "A"; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace morvane::bridge
