/*
 * Carries each queued job to its recorded outcome: it copies the settings, calls the printing step
 * it was given, and hands the statistics row, the status and the queue countdown to
 * report_outcome. One copy of the settings serves the whole job, so the printer named in the row
 * is the one used even if the settings change meanwhile.
 */
#include "printing/print_job_run.h"

#include "core/marketplace_status.h"
#include "core/outcome.h"
#include "printing/print_queue.h"

namespace morvane {

namespace {

// The printer named in the statistics row, from the settings the job used.
const std::string& printer_name(const Settings& s) {
  return s.mode == "niimbot" ? s.niimbot_name : s.printer;
}

MarketplaceStatus outcome_status(const PrintJob& job,
                                 const std::expected<void, std::string>& result) {
  if (!result) return make_cell_status("error", job.cell, "Ошибка печати", result.error());
  const std::string detail = local_time_hms() + (job.repeat ? " · повтор" : "") +
                             " · физический выход этикетки зависит от принтера";
  return make_cell_status("printed", job.cell, "Передано принтеру", detail);
}

}  // namespace

// The countdown goes to report_outcome for failed prints as well as good ones. fetch_sub returns
// the old value, so 1 is taken off again for the event: with 3 jobs counted it says 2.
void run_print_job(Core& core, const PrintJob& job, const PrintFunction& print) {
  const Settings settings = core.settings_copy();
  const auto result = print(settings, job.cell);  // no lock of Core held here
  const StatsEvent row{.code = job.code,
                       .cell = job.cell,
                       .full_address = job.full_address,
                       .result = result ? "printed" : "error",
                       .error = result ? std::string() : result.error(),
                       .repeat = job.repeat,
                       .printer = printer_name(settings),
                       .marketplace = job.marketplace};
  // The row is written before the count goes down.
  report_outcome(core, row, outcome_status(job, result),
                 [&] { emit_queue(core, core.queue_len.fetch_sub(1) - 1); });
}

// Jobs run one after another on the calling thread; a print that returns an error is reported and
// does not end the loop.
void run_print_loop(Channel<PrintJob>::Receiver& rx, Core& core, const PrintFunction& print) {
  while (auto job = rx.recv()) run_print_job(core, *job, print);
}

}  // namespace morvane
