// Simulation (platform/sim) of platform/registry.h: value bytes, no OS facility.
// Stored registry values as the bytes RegQueryValueExW hands out, and the
// bytes RegSetValueExW receives as the readable form kept in registry.json.
#include <array>
#include <cstdio>

#include "platform/sim/registry_sim_model.h"
#include "platform/registry.h"
#include "text/utf16.h"

namespace morvane::platform::sim {

namespace {

// Converts between the JSON form of a registry value and its raw bytes. value_to_bytes serves
// queries and value_from_bytes serves writes; both use this table for the type names. The readable
// "data" form is chosen only when it can reproduce the bytes, and anything else is kept as "hex",
// so what was set comes back unchanged from a query.
constexpr std::array<std::pair<const char*, std::uint32_t>, 5> kTypeNames{{
    {"REG_SZ", kRegSz},
    {"REG_EXPAND_SZ", kRegExpandSz},
    {"REG_BINARY", kRegBinary},
    {"REG_DWORD", kRegDword},
    {"REG_MULTI_SZ", kRegMultiSz},
}};

// A missing type means REG_SZ and an unsigned number is taken as it is; an unknown name or any
// other JSON kind counts as REG_BINARY.
std::uint32_t type_of(const json& value) {
  const auto it = value.find("type");
  if (it == value.end()) return kRegSz;
  if (it->is_number_unsigned()) return it->get<std::uint32_t>();
  if (it->is_string())
    for (const auto& [name, type] : kTypeNames)
      if (*it == name) return type;
  return kRegBinary;
}

json type_json(std::uint32_t type) {
  for (const auto& [name, t] : kTypeNames)
    if (t == type) return name;
  // A type without a name is stored as its number, which type_of reads back: 11 stays 11.
  return type;
}

bool is_string_type(std::uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  // Takes whole digit pairs and stops at the first that does not parse; a single last digit is
  // dropped, so "0a1" gives the one byte 0x0a.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    unsigned byte = 0;
    if (std::sscanf(hex.c_str() + i, "%2x", &byte) != 1) break;
    out.push_back(static_cast<std::uint8_t>(byte));
  }
  return out;
}

std::string to_hex(const std::uint8_t* data, std::uint32_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint32_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xF];
  }
  return out;
}

// Low byte first, as Windows stores UTF-16: U+0410 becomes 10 04.
void put_u16_le(std::vector<std::uint8_t>& out, char16_t u) {
  out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// The UTF-16 text of string data that ends in exactly one terminator and
// converts to UTF-8 and back unchanged; none for anything else.
std::optional<std::string> string_form(const std::uint8_t* data, std::uint32_t size) {
  if (size < 2 || size % 2 != 0) return std::nullopt;
  std::u16string units;
  for (std::uint32_t i = 0; i < size; i += 2)
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  if (units.back() != 0) return std::nullopt;
  // Removes one terminator only. A REG_MULTI_SZ holding a and b ends in two NULs, and the first of
  // them stays in the text.
  units.pop_back();
  std::string text = utf16_to_utf8(units);
  // A lone surrogate does not survive the round trip through UTF-8, so such data goes to the hex
  // form.
  if (utf8_to_utf16(text) != units) return std::nullopt;
  return text;
}

}  // namespace

ValueBytes value_to_bytes(const json& value) {
  ValueBytes out;
  if (!value.is_object()) return out;
  out.type = type_of(value);
  // "hex" wins over "data" when both are present, and it applies to every type.
  if (auto hex = value.find("hex"); hex != value.end() && hex->is_string()) {
    out.bytes = from_hex(hex->get<std::string>());
    return out;
  }
  const auto data = value.find("data");
  if (data == value.end()) return out;
  if (is_string_type(out.type) && data->is_string()) {
    for (char16_t u : utf8_to_utf16(data->get<std::string>())) put_u16_le(out.bytes, u);
    put_u16_le(out.bytes, 0);
  } else if (out.type == kRegDword && data->is_number_unsigned()) {
    const auto v = data->get<std::uint32_t>();
    // Little-endian: 0x12345678 gives 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) out.bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return out;
}

json value_from_bytes(std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
  json value = {{"type", type_json(type)}};
  if (is_string_type(type)) {
    // Without a string form, for example with size 0, control falls through to the hex form below.
    if (auto text = string_form(data, size)) {
      value["data"] = *text;
      return value;
    }
  } else if (type == kRegDword && size == 4) {
    // The bytes 00 01 00 00 are stored as the number 256.
    value["data"] = std::uint32_t{data[0]} | (std::uint32_t{data[1]} << 8) |
                    (std::uint32_t{data[2]} << 16) | (std::uint32_t{data[3]} << 24);
    return value;
  }
  value["hex"] = to_hex(data, size);
  return value;
}

}  // namespace morvane::platform::sim
