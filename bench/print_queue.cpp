// A burst of 100 print requests against an idle simulated printer: how long
// until the last page is written, and what the worker adds per job beyond
// rendering and printing the label (the target is at most 1 ms).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "support/test_world.h"
#include "core/core.h"
#include "platform/env.h"
#include "platform/sim/spooler_sim.h"
#include "printing/print_job_run.h"
#include "printing/print_label.h"
#include "printing/print_request.h"
#include "shell/headless_shell.h"
#include "stats/stats_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace morvane;

constexpr int kBurst = 100;
constexpr int kRounds = 5;


// What the worker thread measured during one round.
struct Tally {
  // Guards every field below: the worker adds to them while main waits on them and reads them.
  std::mutex mutex;
  std::condition_variable done;
  int jobs = 0;
  // Running totals over all rounds and the warm-up, never reset. The time in print_label is also
  // part of in_job, which is why the two can be subtracted.
  Clock::duration in_print{};
  Clock::duration in_job{};
  Clock::time_point last_page{};
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  morvane::testing::TestWorld world;
  if (!platform::sim::spooler_write_config(
          {{"printers", {{{"name", "Label"}, {"dpi", 203}, {"paper", "custom"}}}}})) {
    std::fprintf(stderr, "cannot write printers.json\n");
    return 1;
  }
  auto channel = Channel<PrintJob>::create();
  CoreInit init;
  init.settings.printer = "Label";
  init.settings.width = 58;
  init.settings.height = 40;
  // Statistics in memory keep disk writes out of the measured job time.
  init.stats = std::move(*open_memory_stats_db());
  init.print_tx = std::move(channel.first);
  auto core = make_core(std::move(init));
  core->app.set(std::make_shared<shell::HeadlessShell>());

  Tally tally;
  // The worker's loop, with the time inside print_label and inside the whole
  // job taken apart.
  std::thread worker([&, rx = std::move(channel.second)]() mutable {
    // Stands in for print_label inside run_print_job and hands its result on unchanged. The clock
    // is read before the lock is taken, so a wait for the mutex is not counted as printing.
    const PrintFunction timed = [&](const Settings& s, std::string_view text) {
      const auto t0 = Clock::now();
      auto r = print_label(s, text);
      const auto t1 = Clock::now();
      std::lock_guard lock(tally.mutex);
      tally.in_print += t1 - t0;
      tally.last_page = t1;
      return r;
    };
    // Ends when recv yields no job, which main brings about by dropping the sender.
    while (auto job = rx.recv()) {
      const auto t0 = Clock::now();
      run_print_job(*core, *job, timed);
      const auto t1 = Clock::now();
      // The lock taken inside timed was released before run_print_job returned, so this thread
      // never holds the mutex twice.
      std::lock_guard lock(tally.mutex);
      tally.in_job += t1 - t0;
      ++tally.jobs;
      tally.done.notify_all();
    }
  });

  // Takes a total since the start, not a number per round: after the warm-up job, round 1 waits
  // for 101 and round 2 for 201. The predicate also covers jobs that finished before the wait
  // began.
  auto wait_jobs = [&](int n) {
    std::unique_lock lock(tally.mutex);
    tally.done.wait(lock, [&] { return tally.jobs >= n; });
  };
  // The first label loads the font; that is not the queue's cost.
  (void)request_print(*core, PrintJob{"wb", "warm", "1", "1", false});
  wait_jobs(1);

  bool within_target = true;
  std::printf("round  burst_ms  last_page_ms  print_label_ms/job  worker_overhead_ms/job\n");
  for (int round = 1; round <= kRounds; ++round) {
    Clock::duration print_before, job_before;
    int jobs_before;
    {
      // The previous wait has seen every requested job counted, so the totals stand still here and
      // the snapshot splits no job between rounds.
      std::lock_guard lock(tally.mutex);
      print_before = tally.in_print;
      job_before = tally.in_job;
      jobs_before = tally.jobs;
    }
    const auto start = Clock::now();
    for (int i = 0; i < kBurst; ++i) {
      // Round 2 with i = 5 gives 2005. As kBurst is below 1000, no cell or code comes up twice in
      // the run.
      const std::string cell = std::to_string(round * 1000 + i);
      if (auto r = request_print(*core, PrintJob{"wb", "code" + cell, cell, cell, false}); !r) {
        std::fprintf(stderr, "request refused: %s\n", r.error().c_str());
        return 1;
      }
    }
    // Covers only handing in the requests; the printing may still be going on.
    const auto burst_end = Clock::now();
    wait_jobs(jobs_before + kBurst);
    std::lock_guard lock(tally.mutex);
    const double print_per_job = ms(tally.in_print - print_before) / kBurst;
    // If the jobs of a round took 520 ms in all and print_label 450 ms of that, the overhead is 70
    // / 100 = 0.7 ms per job, within the target.
    const double overhead = ms((tally.in_job - job_before) - (tally.in_print - print_before)) / kBurst;
    // One round above the target settles the exit code, whatever later rounds show.
    within_target = within_target && overhead <= 1.0;
    std::printf("%5d  %8.3f  %12.1f  %18.3f  %22.4f\n", round, ms(burst_end - start),
                ms(tally.last_page - start), print_per_job, overhead);
  }
  std::printf("worker overhead per job %s the 1 ms target\n", within_target ? "within" : "ABOVE");

  {
    // Putting an empty sender in place closes the channel, so the worker's recv stops waiting.
    // Without this the join below would never return.
    std::lock_guard lock(core->print_tx.mutex);
    core->print_tx.value = Channel<PrintJob>::Sender();
  }
  worker.join();
  return within_target ? 0 : 1;
}
