// The embedded front end: a table of files stored brotli-compressed in the
// program, generated at build time from the front end's build output, with
// the policy hashes of the scripts the entry page loads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace morvane::bridge {

struct EmbeddedAsset {
  std::string_view path;          // the request path, with a leading "/"
  const unsigned char* data;      // brotli-compressed content
  std::uint64_t size;             // compressed length
  std::uint64_t unpacked_size;    // length of the original bytes
};

struct AssetTable {
  std::span<const EmbeddedAsset> assets;
  // "'sha256-BASE64'" of each script the entry page loads.
  std::span<const std::string_view> script_hashes;
};

// The program's own front end (generated from the web build output).
const AssetTable& web_assets();

}  // namespace morvane::bridge
