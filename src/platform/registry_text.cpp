/*
 * Converts between UTF-8 text and the little-endian UTF-16 bytes of registry values, on a key the
 * caller has already opened. Writing builds the bytes with their terminator and stores them in one
 * call. Reading queries into a growing buffer, checks the type, and only then decodes the bytes in
 * text_of.
 */
#include "platform/registry_text.h"

#include <algorithm>
#include <vector>

#include "text/utf16.h"

namespace morvane::platform {

namespace {

constexpr std::uint32_t kFirstCapacity = 2048;

std::string text_of(const std::vector<std::uint8_t>& bytes, std::uint32_t size, std::uint32_t type) {
  std::u16string units;
  for (std::uint32_t i = 0; i + 1 < size; i += 2)  // an odd last byte is ignored
    units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  while (!units.empty() && units.back() == 0) units.pop_back();
  std::string text = utf16_to_utf8(units);
  if (type == kRegMultiSz)
    for (auto& c : text)
      if (c == '\0') c = '\n';
  return text;
}

}  // namespace

std::expected<void, std::uint32_t> set_registry_string(RegistryKey& key, std::string_view name,
                                                       std::string_view text) {
  std::vector<std::uint8_t> data;
  for (char16_t u : utf8_to_utf16(text)) {
    // Low byte first, matching text_of: U+20AC is stored as AC 20.
    data.push_back(static_cast<std::uint8_t>(u & 0xFF));
    data.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  const std::uint32_t error = registry_set_value(key, utf8_to_utf16(name), kRegSz, data.data(),
                                                 static_cast<std::uint32_t>(data.size()));
  if (error != kErrorSuccess) return std::unexpected(error);
  return {};
}

std::expected<std::string, std::uint32_t> read_registry_string(RegistryKey& key, std::string_view name) {
  const std::u16string wide_name = utf8_to_utf16(name);
  std::vector<std::uint8_t> buffer(kFirstCapacity);
  RegistryQuery q = registry_query_value(key, wide_name, buffer.data(), kFirstCapacity);
  // Repeated because the value may grow between two queries; each failed query reports the
  // capacity to try next.
  while (q.error == kErrorMoreData) {
    buffer.resize(std::max<std::size_t>(buffer.size(), q.size));
    q = registry_query_value(key, wide_name, buffer.data(), q.size);
  }
  if (q.error != kErrorSuccess) return std::unexpected(q.error);
  if (q.type != kRegSz && q.type != kRegExpandSz && q.type != kRegMultiSz)
    return std::unexpected(kErrorBadFileType);
  return text_of(buffer, q.size, q.type);
}

std::uint32_t delete_registry_value(RegistryKey& key, std::string_view name) {
  return registry_delete_value(key, utf8_to_utf16(name));
}

}  // namespace morvane::platform
