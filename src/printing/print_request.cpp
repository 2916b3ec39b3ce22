/*
 * Admits label requests to the print queue and reports test-mode results. A request passes the
 * cell check, the update check and the atomic count before anything is recorded; then the last
 * operation, the event and the status are published and the job is sent to the worker. An admitted
 * job holds one unit of queue_len, given back here when sending fails and otherwise after the
 * worker has run the job.
 */
#include "printing/print_request.h"

#include <optional>

#include "core/marketplace_status.h"
#include "core/outcome.h"
#include "core/update_info.h"
#include "printing/print_queue.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace morvane {

namespace {

constexpr std::uint64_t kQueueLimit = 100;
constexpr std::size_t kMaxCellChars = 64;

// The C0 controls, DEL and the C1 controls, so a tab or line break inside a cell is refused too.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// None when the cell may be printed, else the refusal text.
std::optional<std::string> check_cell(std::string_view cell) {
  if (trim_white_space(cell).empty()) return "Введите номер ячейки";
  // The limit counts code points, not bytes: 64 Cyrillic letters pass although they take 128
  // bytes. Text that does not decode is refused like an overlong one.
  const auto chars = utf8_decode(cell);
  bool bad = !chars || chars->size() > kMaxCellChars;
  if (!bad)
    for (char32_t c : *chars) bad = bad || is_control(c);
  if (bad) return "Номер ячейки слишком длинный или содержит недопустимые символы";
  return std::nullopt;
}

}  // namespace

std::expected<void, std::string> request_print(Core& core, PrintJob job) {
  if (auto refusal = check_cell(job.cell)) return std::unexpected(std::move(*refusal));
  if (update_required(core)) return std::unexpected("Печать недоступна: нужно обновить программу");
  // One atomic add decides, so no interleaving lets a 101st job in.
  const std::uint64_t before = core.queue_len.fetch_add(1);
  // `before` leaves this job out: 99 lets in the hundredth job, while at 100 the unit just added
  // must be given back or the count would stay too high.
  if (before >= kQueueLimit) {
    core.queue_len.fetch_sub(1);
    return std::unexpected(
        "Очередь печати заполнена (100 заданий). Проверьте принтер и повторите позже");
  }

  if (job.marketplace == "wb") core.skipped.set(std::nullopt);
  core.last.update([&](auto& last) {
    insert_last_operation(last, job.marketplace, LastOperation{job.code, job.cell, job.full_address});
  });
  emit_queue(core, before + 1);
  set_status(core, job.marketplace,
             make_cell_status("queued", job.cell, "Печатаю…", "Ячейка " + job.cell + " отправлена на принтер"));

  // The status above is stored before the worker can see the job, so its
  // final status always follows "queued".
  const bool sent = core.print_tx.update([&](auto& tx) { return tx.send(std::move(job)); });
  if (!sent) {
    // The event uses the value from this subtraction and not `before`, since the worker or other
    // requests may have moved the count meanwhile.
    const std::uint64_t after = core.queue_len.fetch_sub(1) - 1;
    emit_queue(core, after);
    return std::unexpected("Очередь печати остановлена — перезапустите программу");
  }
  return {};
}

void record_test_result(Core& core, const TestModeResult& r) {
  // The row's error text carries the verdict and the note here, although nothing failed.
  const std::string error = std::string(r.would_print ? "напечаталось бы" : "печать пропущена") + " — " + r.note;
  report_outcome(core,
                 {.code = r.code,
                  .cell = r.cell,
                  .full_address = r.full_address,
                  .result = "test",
                  .error = error,
                  .marketplace = r.marketplace},
                 make_cell_status("test", r.cell,
                                  r.would_print ? "Проверка: напечаталось бы" : "Проверка: не напечаталось бы",
                                  r.note + " · печать выключена режимом проверки"));
}

}  // namespace morvane
