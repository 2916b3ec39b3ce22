/*
 * Runs the single loop between the keyboard hook and the lookup workers. Each received text is
 * normalised, then passed through three checks that may end it with a reported outcome. What is
 * left gets the next scan number and a detached worker thread, so a slow lookup does not hold up
 * the next code. The seen map and the scan counter live in Core and are changed only inside their
 * update calls.
 */
#include "scan/scan_consumer.h"

#include <chrono>
#include <thread>

#include "core/core.h"
#include "core/fatal.h"
#include "core/marketplace_status.h"
#include "core/outcome.h"
#include "core/recent_scans.h"
#include "core/update_info.h"
#include "platform/thread.h"
#include "scan/corner_qr.h"
#include "scan/decision_log.h"
#include "scan/scan_hook.h"
#include "scan/scan_worker.h"
#include "text/white_space.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

// The hook thread has had this long to install its hook.
constexpr std::chrono::milliseconds kHookStartGrace{200};

bool stopped_by_update(Core& core, const std::string& code) {
  if (!update_required(core)) return false;
  report_outcome(core,
                 {.code = code, .result = "skipped", .error = "Нужно обновить программу", .marketplace = "wb"},
                 make_status("denied", "Скан пропущен", "Нужно обновить программу — нажмите «Обновить» вверху"));
  return true;
}

// Works on one copy of the stored problem, so the text that is tested is also the text that is
// reported.
bool stopped_for_safety(Core& core, const std::string& code) {
  const std::string problem = core.db_problem.copy();
  if (!lacks_acceptance_mark(problem)) return false;
  report_outcome(core, {.code = code, .result = "skipped", .error = problem, .marketplace = "wb"},
                 make_status("skipped", "Скан пропущен для безопасности",
                             "Версия базы WB не позволяет отличить приёмку от выдачи. Обновите WB_PVZ или "
                             "напечатайте ячейку вручную"));
  return true;
}

// Under the seen lock, which the repeat outcome keeps: seen, then stats, then status.
bool is_repeat_held(Core& core, SeenMap& seen, const std::string& code, double interval) {
  std::string key = "wb|" + code;
  platform::MonoTime now = platform::mono_now();
  std::optional<double> elapsed;
  if (auto it = seen.find(key); it != seen.end())
    elapsed = it->second > now ? 0.0 : std::chrono::duration<double>(now - it->second).count();
  // The earlier time must be read before this call. The new time is handed over for a repeat as
  // well, so the interval starts again: at 5 s, scans at 0, 4 and 8 s make the last two repeats.
  remember_scan(seen, key, now);
  forget_old_scans(seen, now);
  // A first scan is no repeat, nor is one whose gap equals the interval; an interval of 0
  // therefore turns the check off.
  if (!elapsed || !(interval > *elapsed)) return false;
  report_outcome(core, {.code = code, .result = "repeat", .repeat = true, .marketplace = "wb"},
                 make_status("repeat", "Повторный скан пропущен", "Тот же товар отсканирован ещё раз"));
  return true;
}

bool is_repeat(Core& core, const std::string& code) {
  // Read beforehand, so that the settings lock is not held together with the seen lock.
  const double interval = core.settings.update([](const Settings& held) { return held.duplicates; });
  return core.seen.update([&](SeenMap& seen) { return is_repeat_held(core, seen, code, interval); });
}

std::uint64_t next_scan_number(Core& core) {
  return core.scan_order.update([](ScanOrder& order) { return ++order.scan_counter; });
}

}  // namespace

std::string normalize_scan(const std::string& received) {
  std::string code(trim_white_space(received));
  if (auto decoded = decode_corner_qr(code)) return *decoded;
  return code;
}

void consume_scan(const std::shared_ptr<Core>& core, const std::string& received) {
  std::string code = normalize_scan(received);
  if (code != received) decision_log(short_code(code) + "\tКОД ИЗ УГЛОВОГО QR " + received);
  // The order matters: a scan stopped by the first two checks does not reach the seen map, so the
  // item can be scanned again at once when the block is gone.
  if (stopped_by_update(*core, code) || stopped_for_safety(*core, code) || is_repeat(*core, code)) return;
  set_status(*core, "wb", make_status("searching", "Ищу ячейку…", "ШК " + code_tail(code)));
  // Taken here on the consumer thread, not in the worker, so that numbers follow arrival order.
  // Stopped scans take none: deliver_in_order halts at a missing number, which is also why a
  // worker that cannot start is fatal.
  std::uint64_t number = next_scan_number(*core);
  if (auto r = platform::spawn_detached([code, number, core] { wb_scan_worker(code, number, core); }); !r)
    fatal("Не удалось запустить поиск скана: " + r.error(),
          "«Морвейн» будет закрыт: не удалось начать поиск скана.");
}

void wb_scan_consumer(Channel<std::string>::Receiver codes, std::shared_ptr<Core> core) {
  std::this_thread::sleep_for(kHookStartGrace);
  // Only a status is set; the loop below runs in either case.
  if (!scanner_running())
    set_status(*core, "wb",
               make_status("error", "Сканер не запустился",
                           "Перезапустите программу. Если ошибка повторится, проверьте защиту Windows и права запуска"));
  while (auto received = codes.recv()) consume_scan(core, *received);
}

}  // namespace morvane
