#include "scan/corner_qr.h"

#include <sodium.h>

#include <cstdint>

namespace morvane {

namespace {

bool allowed_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=' || c == '_' || c == '-';
}

// URL-safe letters to the standard alphabet, padding dropped.
std::string standard_base64(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (char c : body) {
    if (c == '=') continue;
    out.push_back(c == '-' ? '+' : c == '_' ? '/' : c);
  }
  return out;
}

// Unpadded, canonical (unused low bits zero) standard Base64; none on error.
std::optional<std::string> decode_base64(const std::string& b64) {
  if (sodium_init() < 0) return std::nullopt;
  std::string bin(b64.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bin.data()), bin.size(), b64.data(),
                        b64.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      end != b64.data() + b64.size())
    return std::nullopt;
  bin.resize(len);
  return bin;
}

}  // namespace

std::optional<std::string> decode_corner_qr(std::string_view text) {
  if (text.size() < 2 || text.front() != '*') return std::nullopt;
  std::string_view body = text.substr(1);
  for (char c : body)
    if (!allowed_char(c)) return std::nullopt;
  auto bytes = decode_base64(standard_base64(body));
  if (!bytes || bytes->size() < 4 || bytes->size() > 12) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i + 1 < bytes->size(); ++i) {  // the last byte is a check byte
    if (value >= (std::uint64_t{1} << 56)) return std::nullopt;
    value = (value << 8) | static_cast<unsigned char>((*bytes)[i]);
  }
  std::string digits = std::to_string(value);
  if (digits.size() < 6) return std::nullopt;
  return digits;
}

}  // namespace morvane
