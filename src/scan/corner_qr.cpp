/*
 * Turns a scanned text into a decimal number through a chain of checks and gives none at the first
 * that fails. For example, "*AeJAAA" decodes to the bytes 01 E2 40 00; the last is left out and
 * 0x01E240 comes back as "123456".
 */
#include "scan/corner_qr.h"

#include <cstdint>

#include "core/base64.h"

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


}  // namespace

std::optional<std::string> decode_corner_qr(std::string_view text) {
  if (text.size() < 2 || text.front() != '*') return std::nullopt;
  std::string_view body = text.substr(1);
  for (char c : body)
    if (!allowed_char(c)) return std::nullopt;
  auto bytes = base64_decode(standard_base64(body), false);  // canonical: unused low bits zero
  if (!bytes || bytes->size() < 4 || bytes->size() > 12) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i + 1 < bytes->size(); ++i) {  // the last byte is a check byte
    // Checked before the shift: a value of 2^56 or more would lose its top bits when moved up by
    // eight. Leading zero bytes keep the value at 0, so longer inputs can still fit.
    if (value >= (std::uint64_t{1} << 56)) return std::nullopt;
    value = (value << 8) | static_cast<unsigned char>((*bytes)[i]);
  }
  std::string digits = std::to_string(value);
  if (digits.size() < 6) return std::nullopt;
  return digits;
}

}  // namespace morvane
