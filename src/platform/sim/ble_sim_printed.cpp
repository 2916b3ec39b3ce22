// Simulation (platform/sim) of platform/ble.h's output: the simulated
// printers' output in ble/printed/, through the file layer (so the busy
// retries and fault plans hold for it as for every other file of the world).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/fs.h"
#include "platform/sim/ble_sim.h"
#include "platform/sim/ble_sim_printer.h"
#include "platform/sim/spooler_sim.h"
#include "platform/world.h"

namespace morvane::platform::sim {

namespace fs = std::filesystem;

namespace {

std::string printed_dir() {
  const std::string probe = world_path("ble/printed/.");
  return fs::path(probe).parent_path().string();
}

// A file the simulation wrote, or nothing when it is missing or unreadable
// (the label is then listed with what could be read).
std::string read_all(const std::string& path) { return read_file(path).value_or(std::string()); }

// The label numbers already in the folder, ascending.
std::vector<int> label_numbers(const std::string& dir) {
  std::vector<int> out;
  auto entries = list_dir(dir);
  if (!entries) return out;
  for (const auto& e : *entries) {
    int n = 0;
    char ext[8] = {};
    if (std::sscanf(e.name.c_str(), "label-%d.%7s", &n, ext) == 2 && std::string(ext) == "json")
      out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

GrayImage gray_of(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& px) {
  GrayImage g{width, height, std::vector<std::uint8_t>(px.size(), 255)};
  for (std::size_t i = 0; i < px.size(); ++i)
    if (px[i]) g.pixels[i] = 0;
  return g;
}

std::vector<std::uint8_t> dots_of(const GrayImage& g) {
  std::vector<std::uint8_t> px(g.pixels.size(), 0);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = g.pixels[i] < 128 ? 1 : 0;
  return px;
}

}  // namespace

std::string write_printed_label(const std::string& address, std::uint32_t width,
                                std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                                const std::vector<std::uint8_t>& transcript,
                                const nlohmann::json& meta) {
  static std::mutex numbering;
  std::lock_guard lock(numbering);
  const std::string dir = printed_dir();
  auto numbers = label_numbers(dir);
  char name[32];
  std::snprintf(name, sizeof name, "label-%04d", numbers.empty() ? 1 : numbers.back() + 1);
  const fs::path base = fs::path(dir) / name;
  (void)write_gray_png(base.string() + ".png", gray_of(width, height, pixels));
  (void)world_write_atomic(base.string() + ".bin", std::string(transcript.begin(), transcript.end()));
  nlohmann::json m = meta;
  m["address"] = address;
  // The .json goes last: a label is listed only once all its files exist.
  (void)world_write_atomic(base.string() + ".json", m.dump(2) + "\n");
  return base.string();
}

std::vector<SimPrintedLabel> sim_printed_labels() {
  std::vector<SimPrintedLabel> out;
  const std::string dir = printed_dir();
  for (int n : label_numbers(dir)) {
    char name[32];
    std::snprintf(name, sizeof name, "label-%04d", n);
    SimPrintedLabel l;
    l.base = (fs::path(dir) / name).string();
    l.meta = nlohmann::json::parse(read_all(l.base + ".json"), nullptr, false);
    if (!l.meta.is_object()) l.problem = l.base + ".json: not a JSON object (half-written?)";
    if (l.meta.is_object() && l.meta.contains("address") && l.meta["address"].is_string())
      l.address = l.meta["address"].get<std::string>();
    if (auto g = read_gray_png(l.base + ".png")) {
      l.width = g->width;
      l.height = g->height;
      l.pixels = dots_of(*g);
    } else if (l.problem.empty()) {
      l.problem = l.base + ".png: " + g.error();
    }
    const std::string t = read_all(l.base + ".bin");
    l.transcript.assign(t.begin(), t.end());
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace morvane::platform::sim
