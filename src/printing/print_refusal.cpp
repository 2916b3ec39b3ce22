/*
 * Turns a refused label request into a row and a status that share one stripped text.
 */
#include "printing/print_refusal.h"

#include "core/outcome.h"
#include "text/case_mapping.h"

namespace morvane {

std::string strip_unavailable_prefix(std::string_view refusal) {
  static constexpr std::string_view kPrefix = "Печать недоступна: ";
  while (refusal.starts_with(kPrefix)) refusal.remove_prefix(kPrefix.size());
  return std::string(refusal);
}

void record_refused_print(Core& core, StatsEvent row, std::string_view refusal) {
  row.result = "skipped";
  row.error = strip_unavailable_prefix(refusal);
  // Built after row.error is set, because it reads it; the row itself keeps the text
  // uncapitalised.
  MarketplaceStatus status = make_cell_status("denied", row.cell, "Печать пропущена", capitalize_first(row.error));
  report_outcome(core, row, std::move(status));
}

}  // namespace morvane
