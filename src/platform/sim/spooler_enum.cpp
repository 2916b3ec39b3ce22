// Simulation (platform/sim) of platform/spooler.h on the file contract.
// The simulated EnumPrintersW (level 4) and the job listing of the world.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/fs.h"
#include "platform/sim/spooler_model.h"
#include "platform/sim/spooler_sim.h"
#include "platform/sim/world_json.h"
#include "platform/spooler.h"

namespace morvane::platform::sim {

namespace {

// Counts the terminating zero as well: "Label 58" has 8 units and takes 18 bytes.
std::size_t text_bytes(const std::u16string& s) { return (s.size() + 1) * sizeof(char16_t); }

// The printers the flags ask for, in the order of printers.json.
std::vector<SimPrinter> listed(const nlohmann::json& config, std::uint32_t flags) {
  std::vector<SimPrinter> out;
  for (auto& p : sim_printers(config)) {
    const bool wanted = p.connection ? (flags & kPrinterEnumConnections) != 0
                                     : (flags & kPrinterEnumLocal) != 0;
    if (wanted) out.push_back(std::move(p));
  }
  return out;
}

// Must add up exactly what enum_printers later places: one record per printer, its name, and the
// server text for connections only. A text left out here would be written past the size the caller
// was told.
std::size_t needed_bytes(const std::vector<SimPrinter>& printers) {
  std::size_t n = printers.size() * sizeof(PrinterInfo4);
  for (const auto& p : printers) n += text_bytes(p.name) + (p.connection ? text_bytes(p.server) : 0);
  return n;
}

// The world changes between a sizing call and the call that fills: the
// printer waiting in "add_after_size_query" is installed now.
void install_pending_printer(nlohmann::json& config) {
  auto it = config.find("add_after_size_query");
  if (it == config.end()) return;
  config["printers"].push_back(*it);
  // Dropping the key makes the change happen once: the next sizing call finds nothing pending. If
  // the write fails, the file still holds the entry and a later sizing call tries again.
  config.erase("add_after_size_query");
  (void)spooler_write_config(config);
}

std::mutex gate_mutex;
std::function<void()> enum_gate;

void pass_enum_gate() {
  std::function<void()> gate;
  {
    std::lock_guard lock(gate_mutex);
    // The gate is copied under the lock and run outside it, so a gate that blocks does not stop
    // spooler_set_enum_gate from replacing it meanwhile.
    gate = enum_gate;
  }
  if (gate) gate();
}

}  // namespace

void spooler_set_enum_gate(std::function<void()> gate) {
  std::lock_guard lock(gate_mutex);
  enum_gate = std::move(gate);
}

std::vector<SpoolerJob> spooler_list_jobs() {
  std::vector<SpoolerJob> jobs;
  const std::string root = spooler_jobs_dir();
  auto entries = list_dir(root);
  if (!entries) return jobs;
  for (const auto& e : *entries) {
    SpoolerJob job;
    const char* end = e.name.data() + e.name.size();
    // The whole folder name has to be a number that fits the field: "12" is listed, while "12a",
    // "old" or a number too large for an int is skipped.
    auto [at, error] = std::from_chars(e.name.data(), end, job.number);
    if (!e.is_directory || e.name.empty() || error != std::errc() || at != end) continue;
    const std::string dir = root + "/" + e.name;
    const std::string file = dir + "/job.json";
    // A job whose job.json cannot be used is still listed, with the reason in problem and info
    // left null.
    if (auto info = read_world_json(file); !info)
      job.problem = info.error();
    else if (!*info)
      job.problem = file + ": missing (the document is still being written?)";
    else if (!(*info)->is_object())
      job.problem = file + ": not a JSON object";
    else
      job.info = std::move(**info);
    // A count written by hand may be anything; no document here has more pages.
    constexpr std::uint64_t kMostPages = 1000;
    std::uint64_t count = 0;
    // find on a null info gives end(), so a job with a problem gets no pages, and neither does a
    // negative, fractional or text count. A count of 5000000 is cut to 1000. The paths are built
    // from the count without looking for the files.
    if (auto pages = job.info.find("pages"); pages != job.info.end() && pages->is_number_unsigned())
      count = std::min(pages->get<std::uint64_t>(), kMostPages);
    for (std::uint64_t k = 1; k <= count; ++k) job.pages.push_back(dir + "/page-" + std::to_string(k) + ".png");
    jobs.push_back(std::move(job));
  }
  // Sorted by value, since as text "10" would come before "2".
  std::sort(jobs.begin(), jobs.end(),
            [](const SpoolerJob& a, const SpoolerJob& b) { return a.number < b.number; });
  return jobs;
}

}  // namespace morvane::platform::sim

namespace morvane::platform {

using namespace sim;

bool enum_printers(std::uint32_t flags, const char16_t* name, std::uint32_t level,
                   std::uint8_t* buffer, std::uint32_t buffer_size, std::uint32_t* needed,
                   std::uint32_t* returned) {
  // Both counts are cleared before the arguments are checked, so a refused call leaves zeros
  // behind.
  if (returned) *returned = 0;
  if (needed) *needed = 0;
  if (name != nullptr || level != 4 || !needed || !returned) return false;
  nlohmann::json config = spooler_read_config();
  // The configuration is already read here, so what changes in the file while the gate holds the
  // call does not show in its result.
  pass_enum_gate();
  const auto printers = listed(config, flags);
  const std::size_t total = needed_bytes(printers);
  *needed = static_cast<std::uint32_t>(total);
  // A null buffer and one that is too small are treated alike. *needed was computed before the
  // pending printer is installed, so a second call with exactly that size can fail again with a
  // larger need; callers have to repeat until it fits.
  if (!buffer || buffer_size < total) {
    install_pending_printer(config);
    return false;  // ERROR_INSUFFICIENT_BUFFER
  }
  // Reached only with a large enough buffer, so sizing calls still work; *needed keeps the size
  // and *returned stays 0.
  if (config.value("enum_fail", false)) return false;

  // Records first, then their texts, as the spooler lays them out.
  std::size_t text_at = printers.size() * sizeof(PrinterInfo4);
  // Appends a text with its zero at text_at and returns its address inside the caller's buffer, so
  // the names in the records are valid only as long as that buffer.
  auto place = [&](const std::u16string& s) {
    auto* dest = reinterpret_cast<char16_t*>(buffer + text_at);
    std::memcpy(buffer + text_at, s.c_str(), text_bytes(s));
    text_at += text_bytes(s);
    return static_cast<const char16_t*>(dest);
  };
  for (std::size_t i = 0; i < printers.size(); ++i) {
    const SimPrinter& p = printers[i];
    PrinterInfo4 info{};
    info.printer_name = place(p.name);
    info.server_name = p.connection ? place(p.server) : nullptr;
    info.attributes = p.connection ? kPrinterAttributeNetwork : kPrinterAttributeLocal;
    // Each record is built in a local and copied as bytes, so the write itself does not depend on
    // how the caller's buffer is aligned.
    std::memcpy(buffer + i * sizeof(PrinterInfo4), &info, sizeof info);
  }
  *returned = static_cast<std::uint32_t>(printers.size());
  return true;
}

}  // namespace morvane::platform
