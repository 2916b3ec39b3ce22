// One label of "1234" (40 x 30 mm) printed on the simulated NIIMBOT printer
// with the real pacing: the wall time of a job on a new connection and of one
// on the cached connection, and how much of each is the protocol's fixed
// pauses (connect-packet pause, 10 ms after each row batch, status polls).
// The simulated printer answers at once, so the rest is our own work.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "label/render_label.h"
#include "niimbot/niimbot.h"
#include "niimbot/row_packets.h"
#include "niimbot/runtime.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "platform/sim/ble_sim.h"

namespace fs = std::filesystem;
namespace sim = morvane::platform::sim;

namespace {

// The private directory tree the run works in: a Windows folder with fonts and a platform folder,
// each announced through an environment variable. main declares it first, so both variables are
// set before the config is saved or a label rendered, and the tree goes only after everything else
// in main.
struct World {
  fs::path root;
  World() {
    // The random number keeps runs going on at the same time out of each other's tree.
    root = fs::temp_directory_path() / ("morvane-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "Windows" / "Fonts");
    fs::create_directories(root / "platform");
    fs::permissions(root / "platform", fs::perms::owner_all, fs::perm_options::replace);
    // The Liberation fonts are stored under Arial's file names. This overload of copy_file throws,
    // so a machine without them stops here instead of timing a label drawn some other way.
    for (auto [from, to] : {std::pair{"LiberationSans-Bold.ttf", "arialbd.ttf"},
                            std::pair{"LiberationSans-Regular.ttf", "arial.ttf"}})
      fs::copy_file(std::string("/usr/share/fonts/truetype/liberation/") + from,
                    root / "Windows" / "Fonts" / to, fs::copy_options::overwrite_existing);
    morvane::platform::env_set("WINDIR", (root / "Windows").string());
    morvane::platform::env_set("MORVANE_PLATFORM_DIR", (root / "platform").string());
  }
  ~World() {
    // With an error code remove_all reports failure instead of throwing, which out of a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

double ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool run_job(const char* what, const morvane::LabelImage& image) {
  // Both pause counters are running totals for the calling thread, so they are read before the job
  // and subtracted after it.
  const auto paused = morvane::niimbot_paused_on_this_thread();
  const auto pauses = morvane::niimbot_pauses_on_this_thread();
  const auto start = std::chrono::steady_clock::now();
  auto r = morvane::niimbot_print_blocking("AA:BB:CC:DD:EE:01", image, 3);
  const auto wall = std::chrono::steady_clock::now() - start;
  if (!r) {
    std::printf("%s: failed: %s\n", what, r.error().c_str());
    return false;
  }
  // With a wall time of 500 ms and 400 ms of pauses, the line shows 80% fixed and 100 ms other.
  const auto fixed = morvane::niimbot_paused_on_this_thread() - paused;
  std::printf("%-18s wall %8.2f ms   fixed pauses %8.2f ms in %3llu pauses (%.0f%%)   other %6.2f ms\n", what,
              ms(wall), ms(fixed),
              static_cast<unsigned long long>(morvane::niimbot_pauses_on_this_thread() - pauses),
              100.0 * ms(fixed) / ms(wall), ms(wall - fixed));
  return true;
}

}  // namespace

int main() {
  World world;
  sim::SimBleConfig config;
  sim::SimDevice printer;
  // Must equal the address run_job prints to.
  printer.address = "AA:BB:CC:DD:EE:01";
  printer.name = "B21-0001";
  config.devices = {printer};
  if (auto saved = sim::save_sim_ble_config(config); !saved) {
    std::printf("cannot write devices.json: %s\n", saved.error().c_str());
    return 1;
  }
  auto image = morvane::render_label("1234", 40.0, 30.0, false, false, std::nullopt);
  if (!image) {
    std::printf("render failed: %s\n", image.error().c_str());
    return 1;
  }
  const auto batches = morvane::niimbot_packet_batches(morvane::niimbot_row_packets(*image));
  // Pauses lie between writes, so 12 writes have 11. The empty case is kept apart because 0 - 1
  // would wrap round in an unsigned size.
  std::printf("label %ux%u dots: %zu row writes (%zu pauses of 10 ms between them)\n", image->width,
              image->height, batches.size(), batches.empty() ? 0 : batches.size() - 1);
  // The order matters: the first job has to open the connection that the next three reuse. A
  // failed job skips the rest.
  const bool ok = run_job("new connection", *image) && run_job("cached connection", *image) && run_job("cached connection", *image) && run_job("cached connection", *image);
  morvane::niimbot_close_cached_connection();
  return ok ? 0 : 1;
}
