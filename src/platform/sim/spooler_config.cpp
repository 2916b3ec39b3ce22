// Simulation (platform/sim) of platform/spooler.h on the file contract.
// printers.json: reading the simulated printers and adding one.
#include <cmath>

#include "platform/fs.h"
#include "platform/sim/spooler_model.h"
#include "platform/sim/spooler_sim.h"
#include "platform/sim/world_json.h"
#include "platform/world.h"
#include "text/utf16.h"

namespace morvane::platform::sim {

namespace {

using nlohmann::json;

// Turns printers.json into SimPrinter records and adds entries to it. Each lookup by name reads
// and parses the file again, so an edited printer takes effect at the next lookup. Most settings
// are optional: an absent one leaves the default, and some fields take their default from one read
// earlier, so the order of reading matters. Small helpers shared with the device code, for null
// strings and millimetres, are here too.
void read_pair(const json& entry, const char* key, double& a, double& b) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_array() || it->size() != 2) return;
  // Each half is taken by itself: [null, 100] changes b and leaves a as it was.
  if ((*it)[0].is_number()) a = (*it)[0].get<double>();
  if ((*it)[1].is_number()) b = (*it)[1].get<double>();
}

std::u16string name_of(const json& entry) {
  // Raw UTF-16 units take precedence over "name", so an entry can carry a name that UTF-8 text
  // cannot, such as one with a lone surrogate.
  if (auto units = entry.find("name_utf16"); units != entry.end() && units->is_array()) {
    std::u16string name;
    for (const auto& u : *units)
      if (u.is_number_unsigned()) name += static_cast<char16_t>(u.get<std::uint32_t>() & 0xFFFF);
    return name;
  }
  return utf8_to_utf16(entry.value("name", std::string()));
}

char16_t ascii_lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Only the letters A to Z fold; Cyrillic names, for instance, must match in case.
bool same_name(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

std::string spooler_printers_path() { return world_path("spooler/printers.json"); }
std::string spooler_jobs_dir() {
  std::string path = world_path("spooler/jobs/_");  // creates the folder
  // Cuts the two characters "/_" that were added only to name something inside the folder.
  path.resize(path.size() - 2);
  return path;
}

json spooler_read_config() {
  auto text = read_file(spooler_printers_path());
  json config = text ? json::parse(*text, nullptr, false) : json();
  if (!config.is_object()) config = json::object();
  if (!config.contains("printers") || !config["printers"].is_array())
    config["printers"] = json::array();
  return config;
}

std::expected<void, std::string> spooler_write_config(const json& config) {
  return world_write_atomic(spooler_printers_path(), config.dump(2) + "\n");
}

std::expected<void, std::string> spooler_check_config() {
  return check_world_object(spooler_printers_path(), {{"printers", json::value_t::array}});
}

std::expected<void, std::string> spooler_add_printer(const json& printer) {
  // spooler_read_config turns unusable content into an empty printer list, so without this check
  // adding a printer would overwrite a damaged file and lose what it held.
  if (auto ok = spooler_check_config(); !ok) return ok;
  json config = spooler_read_config();
  config["printers"].push_back(printer);
  return spooler_write_config(config);
}

std::optional<SimPrinter> parse_sim_printer(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  SimPrinter p;
  p.name = name_of(entry);
  p.connection = entry.value("connection", false);
  p.server = utf8_to_utf16(entry.value("server", std::string()));
  // "dpi" sets both axes and then each axis may override it: dpi 300 with dpi_y 600 gives 300 by
  // 600.
  p.dpi_x = p.dpi_y = entry.value("dpi", 203);
  p.dpi_x = entry.value("dpi_x", p.dpi_x);
  p.dpi_y = entry.value("dpi_y", p.dpi_y);
  // Any text other than "fixed" counts as custom paper.
  p.custom_paper = entry.value("paper", std::string("custom")) != "fixed";
  read_pair(entry, "min_mm", p.min_w, p.min_h);
  read_pair(entry, "max_mm", p.max_w, p.max_h);
  read_pair(entry, "fixed_mm", p.fixed_w, p.fixed_h);
  // Must stay between the two reads around it: the fixed size has to be known already, and an
  // explicit "default_mm" must still be able to replace it.
  if (!p.custom_paper) p.default_w = p.fixed_w, p.default_h = p.fixed_h;
  read_pair(entry, "default_mm", p.default_w, p.default_h);
  // The order is left, top, right, bottom; a list of any other length is ignored as a whole.
  if (auto m = entry.find("margins_mm"); m != entry.end() && m->is_array() && m->size() == 4) {
    p.margin_l = (*m)[0].get<double>();
    p.margin_t = (*m)[1].get<double>();
    p.margin_r = (*m)[2].get<double>();
    p.margin_b = (*m)[3].get<double>();
  }
  p.driver_extra = entry.value("driver_extra", std::uint16_t{16});
  if (auto s = entry.find("devmode_size"); s != entry.end() && s->is_number_integer())
    p.devmode_size = s->get<std::int32_t>();
  if (auto c = entry.find("caps"); c != entry.end() && c->is_object())
    for (const auto& [k, v] : c->items())
      if (v.is_number_integer()) p.caps[k] = v.get<int>();
  if (auto f = entry.find("fail"); f != entry.end() && f->is_array())
    for (const auto& call : *f)
      if (call.is_string()) p.fail.insert(call.get<std::string>());
  return p;
}

std::vector<SimPrinter> sim_printers(const json& config) {
  std::vector<SimPrinter> out;
  // Entries that are not objects are left out and the rest keep their file order, so
  // find_sim_printer answers the first of two printers with the same name.
  for (const auto& entry : config["printers"])
    if (auto p = parse_sim_printer(entry)) out.push_back(std::move(*p));
  return out;
}

std::optional<SimPrinter> find_sim_printer(std::u16string_view name) {
  for (auto& p : sim_printers(spooler_read_config()))
    if (same_name(p.name, name)) return p;
  return std::nullopt;
}

std::u16string u16_from_ptr(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

int mm_to_px(double mm, int dpi) {
  // Rounds to the nearest pixel: 100 mm at 203 dpi is 799.2, so 799.
  return static_cast<int>(std::lround(mm * dpi / 25.4));
}

}  // namespace morvane::platform::sim
