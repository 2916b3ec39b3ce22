#include "ozon/ozon_event_handling.h"

#include "core/capitalize_first.h"
#include "core/marketplace_status.h"
#include "ozon/ozon_seen.h"
#include "printing/print_request.h"
#include "stats/stats_store.h"

namespace morvane::ozon {

namespace {

constexpr std::string_view kOzon = "ozon";

void skip_already_received(Core& core, const OzonEvent& event) {
  std::string detail = "Ячейка " + event.shelf_address + " · полный адрес " + event.address;
  record_event(core, event.article_id, event.shelf_address, "skipped", "Товар уже был принят", false, "", kOzon,
               event.address);
  set_status(core, kOzon,
             make_cell_status("skipped", event.shelf_address, "Товар уже принят — печать пропущена", detail));
  emit_stats_changed(core);
}

void record_refusal(Core& core, const OzonEvent& event, std::string_view refusal) {
  std::string reason = strip_unavailable_prefix(refusal);
  record_event(core, event.article_id, event.shelf_address, "skipped", reason, false, "", kOzon, event.address);
  set_status(core, kOzon, make_cell_status("denied", event.shelf_address, "Печать пропущена", capitalize_first(reason)));
  emit_stats_changed(core);
}

}  // namespace

std::string strip_unavailable_prefix(std::string_view refusal) {
  static constexpr std::string_view kPrefix = "Печать недоступна: ";
  while (refusal.starts_with(kPrefix)) refusal.remove_prefix(kPrefix.size());
  return std::string(refusal);
}

void handle_ozon_event(Core& core, const OzonEvent& event) {
  const Settings settings = core.settings_copy();
  if (note_ozon_event(core, event, settings.duplicates) != SeenOutcome::kNew) return;
  if (event.already_received && !settings.ozon_print_received) {
    skip_already_received(core, event);
    return;
  }
  const std::string& label = settings.ozon_address_format == "full" ? event.address : event.shelf_address;
  if (settings.test_mode) {
    record_test_result(core, kOzon, event.article_id, label, event.address, true, "приёмка в Ozon");
    return;
  }
  auto queued = request_print(core, kOzon, event.article_id, label, event.address, false);
  if (!queued) record_refusal(core, event, queued.error());
}

}  // namespace morvane::ozon
