/*
 * Carries one checked acceptance to a single end: dropped by the duplicate check, skipped,
 * reported in test mode, or sent to printing. The branches run in that order and each returns, so
 * a skipped event never reaches the test report or the printer. The settings are copied once, so
 * one event is judged by one set of values throughout.
 */
#include "ozon/ozon_event_handling.h"

#include "core/outcome.h"
#include "ozon/ozon_seen.h"
#include "printing/print_refusal.h"
#include "printing/print_request.h"

namespace morvane::ozon {

namespace {

constexpr std::string_view kOzon = "ozon";

void skip_already_received(Core& core, const OzonEvent& event) {
  std::string detail = "Ячейка " + event.shelf_address + " · полный адрес " + event.address;
  StatsEvent row = ozon_event_row(event);
  row.result = "skipped";
  row.error = "Товар уже был принят";
  report_outcome(core, row,
                 make_cell_status("skipped", event.shelf_address, "Товар уже принят — печать пропущена", detail));
}

}  // namespace

void handle_ozon_event(Core& core, const OzonEvent& event) {
  const Settings settings = core.settings_copy();
  // Runs before the other branches, so events that are later skipped, tested or refused by
  // printing have been noted too.
  if (note_ozon_event(core, event, settings.duplicates) != SeenOutcome::kNew) return;
  if (event.already_received && !settings.ozon_print_received) {
    skip_already_received(core, event);
    return;
  }
  // Every value other than "full" selects the shelf address. Both choices are members of `event`,
  // so the reference stays valid for the whole call.
  const std::string& label = settings.ozon_address_format == "full" ? event.address : event.shelf_address;
  if (settings.test_mode) {
    record_test_result(core, {.marketplace = std::string(kOzon),
                              .code = event.article_id,
                              .cell = label,
                              .full_address = event.address,
                              .would_print = true,
                              .note = "приёмка в Ozon"});
    return;
  }
  auto queued = request_print(core, {.marketplace = std::string(kOzon),
                                     .code = event.article_id,
                                     .cell = label,
                                     .full_address = event.address,
                                     .repeat = false});
  if (!queued) record_refused_print(core, ozon_event_row(event), queued.error());
}

}  // namespace morvane::ozon
