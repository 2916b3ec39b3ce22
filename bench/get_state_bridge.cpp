// get_state through the loopback bridge, as the front end calls it: a
// headless shell's event loop runs the inline command, Core holds 20 status
// entries and a 300-row stats.sqlite is in place. Prints the median and the
// 99th percentile of the round trip (target: below 1 ms), call by call beside
// its floor: a bare cpp-httplib server answering the same bytes.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/command_table.h"
#include "bare_http.h"
#include "bridge/embedded_asset.h"
#include "core/core.h"
#include "core/stats_event.h"
#include "interleaved.h"
#include "shell/app_bridge.h"
#include "shell/headless_shell.h"
#include "stats/stats_store.h"
#include "support/test_world.h"
#include "wbdb/wb_database.h"

namespace {

using namespace morvane;
using Clock = std::chrono::steady_clock;

constexpr int kCalls = 2000, kCallsPerRound = 10;

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

}  // namespace

int main() {
  testing::TestWorld world(false);
  CoreInit init;
  init.stats = std::move(*open_stats_db());
  init.wb = make_wb_database(init.settings, std::nullopt);
  auto core = make_core(std::move(init));
  for (int i = 0; i < 300; ++i)
    record_event(*core, StatsEvent{.code = std::to_string(i), .cell = std::to_string(i % 90), .result = "printed",
                                   .printer = "Label", .marketplace = i % 2 ? "wb" : "ozon"});
  for (int i = 0; i < 20; ++i)
    core->status.value[i == 0 ? "wb" : i == 1 ? "ozon" : "m" + std::to_string(i)] =
        make_cell_status("printed", std::to_string(i), "Напечатано", "Ячейка " + std::to_string(i));

  // For comparison: the command alone, without the bridge.
  const auto table = make_command_table(core);
  std::vector<double> direct;
  for (int i = 0; i < kCalls; ++i) {
    const auto start = Clock::now();
    (void)dispatch_command(table, "get_state", nlohmann::json::object());
    direct.push_back(us(Clock::now() - start));
  }
  std::printf("for comparison, get_state alone, %d calls: median %.0f us, p99 %.0f us\n", kCalls,
              bench::quantile(direct, 0.5), bench::quantile(direct, 0.99));

  auto app = std::make_shared<shell::HeadlessShell>();
  core->app.set(app);
  std::thread loop([app] { app->run_event_loop(); });
  auto bridge = shell::start_app_bridge(app, make_command_table(core), shell::build_app_context(bridge::web_assets()));
  if (!bridge) {
    std::fprintf(stderr, "bridge: %s\n", bridge.error().c_str());
    return 1;
  }
  httplib::Client client("127.0.0.1", (*bridge)->port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers headers = {{std::string(bridge::kTokenHeader), std::string((*bridge)->token())}};
  const std::string body = R"({"cmd":"get_state","args":{}})";

  // The first calls warm up; the last answer's bytes are the floor's.
  std::string answer;
  for (int i = 0; i < 100; ++i) {
    auto res = client.Post("/invoke", headers, body, "application/json");
    if (!res || res->status != 200) {
      std::fprintf(stderr, "call failed\n");
      return 1;
    }
    answer = res->body;
  }
  bench::BareHttp bare(answer);
  httplib::Client bare_client("127.0.0.1", bare.port());
  bare_client.set_keep_alive(true);
  bare_client.set_tcp_nodelay(true);
  const auto call_us = [&](httplib::Client& c) {
    const auto start = Clock::now();
    auto res = c.Post("/invoke", headers, body, "application/json");
    const auto took = Clock::now() - start;
    return res && res->status == 200 && !res->body.empty() ? us(took) : -1;
  };
  for (int i = 0; i < 100; ++i) (void)call_us(bare_client);
  // Rounds of a few calls on each, every call's time kept for the spread.
  bench::Interleaved calls;
  std::vector<double> each;
  for (int i = 0; i < kCalls / kCallsPerRound; ++i)
    if (!calls.round([&] { return bench::mean_of(kCallsPerRound, [&] { return call_us(client); }, &each); },
                     [&] { return bench::mean_of(kCallsPerRound, [&] { return call_us(bare_client); }); })) {
      std::fprintf(stderr, "call failed\n");
      return 1;
    }
  std::printf("get_state over the bridge, %d calls, answer %zu bytes: median %.0f us, p99 %.0f us, max %.0f us;\n"
              "  rounds of %d calls, mean per call: %s\n",
              kCalls, answer.size(), bench::quantile(each, 0.5), bench::quantile(each, 0.99),
              bench::quantile(each, 1.0), kCallsPerRound, calls.summary("us", 0).c_str());
  shell::stop_app_bridge(**bridge);
  app->exit(0);
  loop.join();
  return 0;
}
