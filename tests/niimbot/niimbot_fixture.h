// A private Bluetooth world for the NIIMBOT tests: a TestWorld, scaled-down
// timings, devices.json written from records, and label patterns.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "label/label_image.h"
#include "niimbot/niimbot.h"
#include "niimbot/timings.h"
#include "platform/sim/ble_sim.h"
#include "support/eventually.h"
#include "support/fast_niimbot_timings.h"
#include "support/test_world.h"

namespace morvane::testing {

namespace sim = platform::sim;

inline constexpr const char* kPrinter = "AA:BB:CC:DD:EE:01";


inline sim::SimDevice printer(std::string address = kPrinter, std::string name = "B21-0001") {
  sim::SimDevice d;
  d.address = std::move(address);
  d.name = std::move(name);
  return d;
}

// A label pattern: dot (x, y) is black when `black(x, y)`.
inline LabelImage pattern(std::uint32_t w, std::uint32_t h,
                          const std::function<bool(std::uint32_t, std::uint32_t)>& black) {
  LabelImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(std::size_t{w} * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) img.pixels[std::size_t{y} * w + x] = black(x, y) ? 1 : 0;
  return img;
}

// A frame, some blank rows, a diagonal and a block of identical rows.
inline LabelImage sample_label(std::uint32_t w = 96, std::uint32_t h = 64) {
  return pattern(w, h, [&](std::uint32_t x, std::uint32_t y) {
    if (y < 4) return false;
    if (y == 4 || y == h - 1 || x == 0 || x == w - 1) return true;
    if (y > 20 && y < 40) return x % 3 == 0;
    return x == y;
  });
}

// Waits (a bounded number of short sleeps) until `done` holds.
using testing::eventually;

class NiimbotTest : public ::testing::Test {
 protected:
  void SetUp() override { set_niimbot_timings(fast_timings()); }
  void TearDown() override {
    // The cache is process-wide; the next test starts without a connection.
    niimbot_close_cached_connection();
    set_niimbot_timings(NiimbotTimings{});
  }

  void devices(std::vector<sim::SimDevice> list, int adapters = 1) {
    sim::SimBleConfig c;
    c.adapters = adapters;
    c.devices = std::move(list);
    world_config(c);
  }
  void world_config(const sim::SimBleConfig& c) { ASSERT_TRUE(sim::save_sim_ble_config(c).has_value()); }

  TestWorld world{false};
};

}  // namespace morvane::testing
