/*
 * Carries one scan from database lookup to visible result. The lookup runs on the scan's own
 * thread, in parallel with others, and its decision is logged at that point, so log lines may
 * stand in another order than the scans. The result then goes through deliver_in_order, and one
 * applier at a time turns it into a print request, a skipped scan or an error status. Test mode is
 * read when a result is applied, not when the code was scanned.
 */
#include "scan/scan_worker.h"

#include "core/core.h"
#include "core/marketplace_status.h"
#include "core/outcome.h"
#include "platform/desktop.h"
#include "printing/print_queue.h"
#include "printing/print_refusal.h"
#include "printing/print_request.h"
#include "scan/decision_log.h"
#include "scan/scan_order.h"
#include "wbdb/wb_database.h"
#include "wbdb/wb_lookup.h"

namespace morvane {

namespace {

// Sets neither a cell to print nor a skip, so that apply_scan_result takes such a result to
// apply_error.
WbLookupResult error_result(const std::string& code, std::string reason) {
  WbLookupResult r;
  r.code = code;
  r.reason = std::move(reason);
  return r;
}

bool test_mode(Core& core) {
  return core.settings.update([](const Settings& held) { return held.test_mode; });
}

void apply_print(Core& core, const WbLookupResult& r) {
  const std::string& cell = *r.cell_to_print;
  if (test_mode(core)) {
    record_test_result(core, {.marketplace = "wb",
                              .code = r.code,
                              .cell = cell,
                              .full_address = "",
                              .would_print = true,
                              .note = r.reaccept ? "товар принят повторно" : "идёт приёмка"});
    return;
  }
  // A refused request is recorded with its error, so the scan does not vanish without a trace.
  if (auto sent = request_print(core, {.marketplace = "wb", .code = r.code, .cell = cell, .full_address = cell,
                                       .repeat = r.reaccept});
      !sent)
    record_refused_print(core, {.code = r.code, .cell = cell, .marketplace = "wb"}, sent.error());
}

// The skipped scan and the last operation are stored before the test-mode branch, so both are
// updated in test mode as well.
void apply_skip(Core& core, const WbLookupResult& r) {
  core.skipped.set(SkippedScan{r.code, r.cell});
  core.last.update([&](auto& last) { insert_last_operation(last, "wb", LastOperation{r.code, r.cell, r.cell}); });
  // The mark is joined only for the note shown to the user; the reported outcome below carries the
  // bare reason.
  std::string note = r.mark.empty() ? r.reason : r.reason + " · " + r.mark;
  if (test_mode(core)) {
    record_test_result(core, {.marketplace = "wb",
                              .code = r.code,
                              .cell = r.cell,
                              .full_address = "",
                              .would_print = false,
                              .note = note});
    return;
  }
  report_outcome(core,
                 {.code = r.code, .cell = r.cell, .result = "skipped", .error = r.reason, .marketplace = "wb"},
                 make_cell_status("skipped", r.cell, "Печать пропущена", note + " — можно напечатать вручную"));
}

void apply_error(Core& core, const WbLookupResult& r) {
  // Clears the skipped scan, so that the one kept there does not outlive a later failed lookup.
  core.skipped.set(std::nullopt);
  std::string title = r.reason.empty() ? "Товар не найден в базе WB" : r.reason;
  report_outcome(core, {.code = r.code, .result = "not_found", .error = r.reason, .marketplace = "wb"},
                 make_cell_status("notfound", "", title, "ШК " + code_tail(r.code)),
                 [] { platform::warning_beep(); });  // the program's only beep
}

}  // namespace

// A reaccepted item for cell 12 reads "ПЕЧАТЬ яч.12 (повторная приёмка)". A result without a cell
// reads as a skip, even when it is applied as an error.
std::string decision_text(const WbLookupResult& r) {
  if (r.cell_to_print) {
    std::string text = "ПЕЧАТЬ яч." + *r.cell_to_print;
    if (r.reaccept) text += " (повторная приёмка)";
    return text;
  }
  return "ПРОПУСК — " + r.reason;
}

// The early returns write no decision-log line; only an answer from wb_lookup_scan is logged.
WbLookupResult look_up_scan(Core& core, const std::string& code) {
  if (!core.wb) return error_result(code, kWbDbNotFound);
  auto path = wb_db_path(*core.wb);
  if (!path || !is_wb_db_file(*path)) return error_result(code, kWbDbNotFound);
  std::optional<std::int64_t> previous_max;
  // Must come before the lookup, which takes this value as an argument. If the path is gone by
  // now, it stays empty.
  if (auto still = wb_db_path(*core.wb)) previous_max = wb_previous_max(*core.wb, *still, code);
  WbLookupAnswer answer = wb_lookup_scan(core.wb, code, previous_max);
  answer.result.code = code;
  decision_log(short_code(code) + "\t" + decision_text(answer.result) + "\t" + answer.details);
  return answer.result;
}

// The cell is tested first, so a result with both a cell and the skip flag is printed.
void apply_scan_result(Core& core, const WbLookupResult& r) {
  if (r.cell_to_print)
    apply_print(core, r);
  else if (r.skip)
    apply_skip(core, r);
  else
    apply_error(core, r);
}

void wb_scan_worker(std::string code, std::uint64_t number, std::shared_ptr<Core> core) {
  WbLookupResult result = look_up_scan(*core, code);
  // The lambda may be called with results of other workers, so it must use only its argument, not
  // this scan's code. Capturing core by reference holds because it is called only before
  // deliver_in_order returns.
  deliver_in_order(*core, number, std::move(result),
                   [&core](const WbLookupResult& r) { apply_scan_result(*core, r); });
}

}  // namespace morvane
