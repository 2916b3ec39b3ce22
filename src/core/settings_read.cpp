// JSON to Settings: strict types per member, unknown keys kept whole.
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "core/json_text.h"
#include "core/settings.h"

namespace morvane {

namespace {

// Names what was found for the error text: scalars carry their value, as in integer `5`, while
// null, map and sequence are named by kind alone.
std::string found_of(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    // The replace handler turns bytes that are not UTF-8 into U+FFFD; dump's default handler would
    // throw on them, and callers expect errors as values.
    case Json::value_t::string: return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::object: return "map";
    case Json::value_t::array: return "sequence";
    default: return "value";
  }
}

std::string type_error(std::string_view key, const Json& v, std::string_view expected) {
  return "invalid type for `" + std::string(key) + "`: " + found_of(v) + ", expected " + std::string(expected);
}

using Reader = std::expected<void, std::string> (*)(Settings&, std::string_view, const Json&);

// The member pointer is a template argument, so each text setting gets a plain function whose
// address fits the table's Reader type. A value of another type is refused, not converted, and the
// setting keeps what it had.
template <std::string Settings::*M>
std::expected<void, std::string> read_text(Settings& s, std::string_view key, const Json& v) {
  if (!v.is_string()) return std::unexpected(type_error(key, v, "a string"));
  s.*M = v.get<std::string>();
  return {};
}

template <bool Settings::*M>
std::expected<void, std::string> read_bool(Settings& s, std::string_view key, const Json& v) {
  if (!v.is_boolean()) return std::unexpected(type_error(key, v, "a boolean"));
  s.*M = v.get<bool>();
  return {};
}

template <double Settings::*M>
std::expected<void, std::string> read_float(Settings& s, std::string_view key, const Json& v) {
  // Integers pass too, so 40 and 40.0 both give 40.0.
  if (!v.is_number()) return std::unexpected(type_error(key, v, "a number"));
  s.*M = v.get<double>();
  return {};
}

std::expected<void, std::string> read_density(Settings& s, std::string_view key, const Json& v) {
  // is_number_integer is also true for unsigned values, so this branch has to come first: it
  // refuses 9223372036854775808, one past the signed maximum, which the signed conversion would
  // wrap. Negative numbers take the next branch, and 3.0 is a float and so refused. The range 1 to
  // 5 is left to validate_settings.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::unexpected("invalid value for `" + std::string(key) + "`: integer `" + v.dump() +
                             "`, expected a 64-bit signed integer");
    s.density = static_cast<std::int64_t>(u);
    return {};
  }
  if (v.is_number_integer()) {
    s.density = v.get<std::int64_t>();
    return {};
  }
  return std::unexpected(type_error(key, v, "an integer"));
}

struct Member {
  const char* key;
  Reader read;
};

// Pairs each known key with the reader for its member. A member left out here would have its key
// treated as unknown and put into `extra`, and settings_to_json, which writes `extra` last, would
// then let that old value override the member. Keep the table in step with put_members.
constexpr Member kMembers[] = {
    {"mode", &read_text<&Settings::mode>},
    {"printer", &read_text<&Settings::printer>},
    {"width", &read_float<&Settings::width>},
    {"height", &read_float<&Settings::height>},
    {"density", &read_density},
    {"duplicates", &read_float<&Settings::duplicates>},
    {"background", &read_bool<&Settings::background>},
    {"autostart", &read_bool<&Settings::autostart>},
    {"db_path", &read_text<&Settings::db_path>},
    {"acceptance_only", &read_bool<&Settings::acceptance_only>},
    {"acceptance_window", &read_float<&Settings::acceptance_window>},
    {"reaccept_print", &read_bool<&Settings::reaccept_print>},
    {"test_mode", &read_bool<&Settings::test_mode>},
    {"ozon_address_format", &read_text<&Settings::ozon_address_format>},
    {"ozon_print_received", &read_bool<&Settings::ozon_print_received>},
    {"ozon_help_open", &read_bool<&Settings::ozon_help_open>},
    {"vertical", &read_bool<&Settings::vertical>},
    {"underline_number", &read_bool<&Settings::underline_number>},
    {"print_datetime", &read_bool<&Settings::print_datetime>},
    {"niimbot_address", &read_text<&Settings::niimbot_address>},
    {"niimbot_name", &read_text<&Settings::niimbot_name>},
};

const Member* find_member(std::string_view key) {
  for (const auto& m : kMembers)
    if (key == m.key) return &m;
  return nullptr;
}

// Visits `keys` in order; a known key written twice is refused.
std::expected<Settings, std::string> read_object(const Json& obj, const std::vector<std::string>& keys) {
  if (!obj.is_object()) return std::unexpected("invalid type: " + found_of(obj) + ", expected a settings object");
  // Starts from the defaults, so an absent key keeps its default and {} reads as a complete
  // record.
  Settings s;
  std::set<std::string_view> seen;
  for (const std::string& key : keys) {
    const Member* m = find_member(key);
    if (!m) {
      // Kept whatever its type, so saving the record writes it back.
      s.extra[key] = obj.at(key);
      continue;
    }
    // The set views the table's own key literals, which outlive it; insert gives false the second
    // time a key turns up.
    if (!seen.insert(m->key).second) return std::unexpected("duplicate field `" + key + "`");
    if (auto r = m->read(s, key, obj.at(key)); !r) return std::unexpected(r.error());
  }
  return s;
}

}  // namespace

std::expected<Settings, std::string> settings_from_json(const Json& value) {
  std::vector<std::string> keys;
  // A JSON object holds one entry per key, so no duplicate can show up on this path. Any other
  // kind of value leaves the list empty and is refused by read_object.
  if (value.is_object())
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
  return read_object(value, keys);
}

std::expected<Settings, std::string> settings_from_text(std::string_view text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  // The parsed object has a single value per key, so a key written twice is visible only in the
  // separate list of top-level keys, which read_object walks.
  auto parsed = parse_json_text(text, {.top_keys = true});
  if (!parsed) return std::unexpected(parsed.error());
  return read_object(parsed->value, parsed->top_keys);
}

std::optional<std::string> validate_settings(const Settings& s) {
  // The lower bound is excluded and the upper included: a width of 200 passes, 0 and 200.5 do not.
  // isfinite also turns away NaN and infinities.
  auto in = [](double v, double lo_excl, double hi) { return std::isfinite(v) && v > lo_excl && v <= hi; };
  if (!in(s.width, 0, 200) || !in(s.height, 0, 300)) return "Проверьте размер этикетки";
  if (!in(s.acceptance_window, 0, 3600)) return "Время приёмки должно быть от 1 до 3600 секунд";
  // Checked apart from `in` because 0 is allowed here.
  if (!std::isfinite(s.duplicates) || s.duplicates < 0 || s.duplicates > 60)
    return "Интервал повторного скана должен быть от 0 до 60 секунд";
  if (s.density < 1 || s.density > 5 || (s.mode != "windows" && s.mode != "niimbot"))
    return "Проверьте тип принтера и насыщенность печати";
  if (s.ozon_address_format != "full" && s.ozon_address_format != "shelf") return "Проверьте формат адреса Ozon";
  return std::nullopt;
}

}  // namespace morvane
