/*
 * Runs the job loop with print_label as the printing step, holding Core through a shared pointer
 * meanwhile.
 */
#include "printing/print_worker.h"

#include "printing/print_job_run.h"
#include "printing/print_label.h"

namespace morvane {

void print_worker(Channel<PrintJob>::Receiver rx, std::shared_ptr<Core> core) {
  run_print_loop(rx, *core, print_label);
}

}  // namespace morvane
