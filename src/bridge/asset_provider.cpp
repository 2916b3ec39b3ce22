/*
 * Serves files from an embedded table of brotli data. A request path goes through resolve or
 * resolve_decoded to become a key, and body or get then looks the key up in by_key_. Plain bytes
 * come from unpacked, which decompresses an entry on first need and keeps the result in the slot
 * with the same index, so later calls share it.
 */
#include "bridge/asset_provider.h"

#include <brotli/decode.h>

#include "text/utf8.h"

namespace morvane::bridge {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the end is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For "%41" this is 4 * 16 + 1 = 65, the letter "A". The decoded character is not looked
        // at again, so "%2541" becomes "%41" and not "A".
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

namespace {

std::optional<std::string> unpack(const EmbeddedAsset& a) {
  std::string out(a.unpacked_size, '\0');
  std::size_t size = out.size();
  if (a.unpacked_size == 0) return out;
  // The decoder takes the buffer's capacity in `size` and leaves the written length there. Data
  // shorter than the table promises is refused as well, since the rest of the buffer would be zero
  // bytes.
  if (BrotliDecoderDecompress(a.size, a.data, &size, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != out.size())
    return std::nullopt;
  return out;
}

}  // namespace

AssetProvider::AssetProvider(const AssetTable& table)
    : table_(&table), unpacked_(std::make_unique<Unpacked[]>(table.assets.size())) {
  // The map's keys are views and table_ is a plain pointer, so the table must outlive the
  // provider. With a repeated path emplace keeps the first entry.
  for (std::size_t i = 0; i < table.assets.size(); ++i) by_key_.emplace(table.assets[i].path, i);
}

AssetProvider::~AssetProvider() = default;

bool AssetProvider::contains(std::string_view key) const { return by_key_.contains(key); }

const std::string* AssetProvider::unpacked(std::size_t index) const {
  Unpacked& slot = unpacked_[index];
  // Threads that ask for the same entry wait here until its one unpacking is done. A failure is
  // kept too: the slot stays empty and is not tried again.
  std::call_once(slot.once, [&] { slot.bytes = unpack(table_->assets[index]); });
  return slot.bytes ? &*slot.bytes : nullptr;
}

std::optional<std::string> AssetProvider::get(std::string_view key) const {
  auto it = by_key_.find(key);
  if (it == by_key_.end()) return std::nullopt;
  const std::string* bytes = unpacked(it->second);
  if (!bytes) return std::nullopt;
  return *bytes;
}

std::optional<AssetBody> AssetProvider::body(std::string_view key, bool accepts_brotli) const {
  auto it = by_key_.find(key);
  if (it == by_key_.end()) return std::nullopt;
  const EmbeddedAsset& a = table_->assets[it->second];
  // The build step made the stored bytes from the file, so they go out as
  // they are; only a client without brotli makes the provider unpack.
  if (accepts_brotli && a.unpacked_size > 0) return AssetBody{{reinterpret_cast<const char*>(a.data), a.size}, "br"};
  const std::string* bytes = unpacked(it->second);
  if (!bytes) return std::nullopt;
  // The view points into the slot, which does not change after call_once, so it stays valid after
  // the return.
  return AssetBody{*bytes, ""};
}

std::vector<std::string> AssetProvider::keys() const {
  std::vector<std::string> out;
  for (const auto& a : table_->assets) out.emplace_back(a.path);
  return out;
}

std::vector<std::string> AssetProvider::script_hashes(std::string_view) const {
  return {table_->script_hashes.begin(), table_->script_hashes.end()};
}

std::optional<std::string> AssetProvider::resolve(std::string_view request_path) const {
  return resolve_decoded(percent_decode(request_path));
}

std::optional<std::string> AssetProvider::resolve_decoded(std::string_view decoded) const {
  std::string path = utf8_lossy(decoded);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  std::string key = "/" + path;
  // "/docs/" has become the key "/docs" here, so the tries are "/docs", "/docs.html",
  // "/docs/index.html" and last the entry page, which lets unknown paths open the front end.
  for (std::string candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")})
    if (contains(candidate)) return candidate;
  return std::nullopt;
}

}  // namespace morvane::bridge
