// print_label's NIIMBOT branch, through the worker, on a simulated NIIMBOT
// printer: the label that arrives is the raster, at the held density.
#include <thread>

#include "support/fast_niimbot_timings.h"
#include "label/render_label.h"
#include "niimbot/niimbot.h"
#include "niimbot/timings.h"
#include "platform/sim/ble_sim.h"
#include "printing/print_label.h"
#include "printing/print_request.h"
#include "printing/print_worker.h"
#include "printing_fixture.h"

namespace morvane::testing {
namespace {

namespace sim = platform::sim;
// Puts one simulated Bluetooth printer in place, prints to it, and compares the labels the
// simulator kept with what render_label draws. The fixture's constructor swaps in the fast timings
// and saves the device before a test body runs, and its destructor undoes what would outlast the
// test. One test takes the whole path from request_print through the worker thread, while the
// other calls print_label directly, since it looks only at the density.
constexpr const char* kAddress = "AA:BB:CC:DD:EE:01";

class NiimbotBranch : public PrintingTest {
 protected:
  NiimbotBranch() {
    set_niimbot_timings(testing::fast_timings());
    sim::SimBleConfig c;
    sim::SimDevice d;
    d.address = kAddress;
    d.name = "B21-0001";
    c.devices.push_back(d);
    EXPECT_TRUE(sim::save_sim_ble_config(c).has_value());
  }
  // Both the cached connection and the timings are reached through free functions, so they outlive
  // the fixture; left alone, they would carry over into the next test of the process.
  ~NiimbotBranch() override {
    niimbot_close_cached_connection();
    set_niimbot_timings(NiimbotTimings{});
  }

  static Settings niimbot_settings(std::int64_t density) {
    Settings s;
    s.mode = "niimbot";
    s.niimbot_address = kAddress;
    s.niimbot_name = "B21-0001";
    s.density = density;
    s.width = 40;
    s.height = 30;
    return s;
  }
};

TEST_F(NiimbotBranch, WorkerPrintsTheRasterAndNamesThePrinter) {
  set_settings([](Settings& s) { s = niimbot_settings(7); });
  std::thread worker(print_worker, std::move(*print_rx_), core_);
  ASSERT_TRUE(request_print(*core_, PrintJob{"ozon", "art", "B-12", "full", false}).has_value());
  ASSERT_TRUE(events_.wait_for("stats-changed", 1));
  {
    // Overwriting the sender held in Core leaves the channel without one, which ends the worker's
    // loop; otherwise join would block for good.
    std::lock_guard lock(core_->print_tx.mutex);
    core_->print_tx.value = Channel<PrintJob>::Sender();
  }
  worker.join();

  EXPECT_EQ(rows(), (std::vector{row_of({.code = "art",
                                           .cell = "B-12",
                                           .full_address = "full",
                                           .result = "printed",
                                           .printer = "B21-0001",
                                           .marketplace = "ozon"})}));
  const auto labels = sim::sim_printed_labels();
  ASSERT_EQ(labels.size(), 1u);
  // The settings ask for 7 and the printer gets 5, the top of the range; the test below covers the
  // other end, 0 sent as 1.
  EXPECT_EQ(labels[0].meta["density"], 5);
  const auto img = render_label("B-12", 40, 30, false, false, std::nullopt);
  EXPECT_EQ(labels[0].width, img->width);
  EXPECT_EQ(labels[0].height, img->height);
  EXPECT_EQ(labels[0].pixels, img->pixels);
}

TEST_F(NiimbotBranch, DensityBelowRangeIsSentAsOne) {
  ASSERT_TRUE(print_label(niimbot_settings(0), "1").has_value());
  const auto labels = sim::sim_printed_labels();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].meta["density"], 1);
}

}  // namespace
}  // namespace morvane::testing
