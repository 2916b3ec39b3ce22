/*
 * Queues a label on request, taking its data from the caller, from the marketplace's entry in
 * core.last or from core.skipped. Each path ends in request_print, whose result null_answer turns
 * into the command's answer. When the stored operation or scan is absent, the error text goes back
 * and nothing is requested.
 */
#include "app/print_commands.h"

#include "printing/print_request.h"
#include "text/white_space.h"

namespace morvane {

namespace {

constexpr const char* kNothingPrinted = "Ещё ничего не печаталось";
constexpr const char* kLastChanged =
    "Последняя операция уже изменилась — проверьте ячейку и нажмите повтор ещё раз";
constexpr const char* kNoSkippedScan = "Нет пропущенного скана";

}  // namespace

CommandAnswer print_manual(Core& core, std::string_view marketplace, std::string_view cell) {
  const std::string_view trimmed = trim_white_space(cell);
  return null_answer(request_print(core, {.marketplace = std::string(marketplace),
                                     .code = "",
                                     .cell = std::string(trimmed),
                                     .full_address = std::string(trimmed),
                                     .repeat = true}));
}

CommandAnswer repeat_last(Core& core, std::string_view marketplace, const std::optional<std::string>& expected_cell) {
  const std::optional<LastOperation> op = core.last.update([&](const auto& last) -> std::optional<LastOperation> {
    // Returns a copy of the entry, so the checks and the print request below run after update has
    // finished.
    if (auto it = last.find(std::string(marketplace)); it != last.end()) return it->second;
    return std::nullopt;
  });
  if (!op) return std::unexpected(kNothingPrinted);
  if (expected_cell) {
    const std::string_view expected = trim_white_space(*expected_cell);
    // A blank expectation counts as none. With "A-1" stored, " A-1 " passes after trimming, while
    // "A-2" gets kLastChanged, so a stale page cannot reprint another cell's label.
    if (!expected.empty() && expected != op->cell) return std::unexpected(kLastChanged);
  }
  return null_answer(request_print(core, {.marketplace = std::string(marketplace),
                                     .code = op->code,
                                     .cell = op->cell,
                                     .full_address = op->full_address,
                                     .repeat = true}));
}

CommandAnswer print_skipped(Core& core) {
  const std::optional<SkippedScan> skipped = core.skipped.copy();
  if (!skipped) return std::unexpected(kNoSkippedScan);
  // The cell also fills full_address, as in print_manual.
  return null_answer(request_print(
      core, {.marketplace = "wb", .code = skipped->code, .cell = skipped->cell, .full_address = skipped->cell, .repeat = true}));
}

}  // namespace morvane
