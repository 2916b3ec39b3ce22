// The asset provider over an embedded table: unpacked content by exact key,
// the list of keys, the script hashes for a page's policy, and the request
// resolution that maps any request path to a key of the table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/embedded_asset.h"

namespace morvane::shell {

class AssetProvider {
 public:
  explicit AssetProvider(const AssetTable& table);

  // The unpacked bytes of the file with this key ("/index.html"); none when
  // the key is not in the table or its data does not unpack.
  std::optional<std::string> get(std::string_view key) const;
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
  const AssetTable* table_;
  std::unordered_map<std::string_view, const EmbeddedAsset*> by_key_;
};

// "%41" → "A"; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace morvane::shell
