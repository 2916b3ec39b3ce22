// Internal: the simulated printers as read from printers.json, and the UTF-16
// helpers of the simulated wide-character calls.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/spooler.h"

namespace morvane::platform::sim {

struct SimPrinter {
  std::u16string name;
  bool connection = false;
  std::u16string server;
  int dpi_x = 203;
  int dpi_y = 203;
  bool custom_paper = true;
  double min_w = 10, min_h = 10, max_w = 1000, max_h = 1000;  // mm, custom paper
  double fixed_w = 210, fixed_h = 297;                        // mm, fixed paper
  double default_w = 58, default_h = 40;                      // mm
  double margin_l = 0, margin_t = 0, margin_r = 0, margin_b = 0;
  std::uint16_t driver_extra = 16;
  std::optional<std::int32_t> devmode_size;  // forced answer of the sizing call
  std::map<std::string, int> caps;           // forced GetDeviceCaps answers
  std::set<std::string> fail;

  bool fails(const char* call) const { return fail.count(call) != 0; }
};

std::vector<SimPrinter> sim_printers(const nlohmann::json& config);
std::optional<SimPrinter> parse_sim_printer(const nlohmann::json& entry);
// The printer of that name (compared as Windows does, ignoring ASCII case),
// read from printers.json now.
std::optional<SimPrinter> find_sim_printer(std::u16string_view name);

// The text of a zero-terminated UTF-16 pointer (null gives "").
std::u16string u16_from_ptr(const char16_t* text);

// The driver's current record for the printer, with its private bytes.
std::vector<std::uint8_t> default_devmode(const SimPrinter& p);
// Merges `in` (a whole caller record) into `base` as the driver does, and
// corrects it to what the driver can print. False when `in` is not a record
// this driver handed out (wrong size or damaged private bytes).
bool merge_devmode(const SimPrinter& p, std::vector<std::uint8_t>& base, const DevMode& in);

// The physical page of a record in device pixels.
struct PageGeometry {
  int width_px = 0;
  int height_px = 0;
};
PageGeometry page_geometry(const SimPrinter& p, const DevMode& dm);
int mm_to_px(double mm, int dpi);

}  // namespace morvane::platform::sim
