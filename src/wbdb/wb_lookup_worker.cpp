/*
 * Gives a scan worker its side of the shared lookup: it registers a code in the request map,
 * sleeps until the request is done or its own wait ends, and copies the answer out. The map is
 * used under requests_mutex, and the waiter count in a request decides which worker erases it.
 * Each register_lookup therefore needs exactly one await_lookup for the same code.
 */
#include <algorithm>
#include <chrono>

#include "platform/address_wait.h"
#include "core/fatal.h"
#include "platform/thread.h"
#include "wbdb/wb_lookup.h"

namespace morvane {

namespace {

WbLookupRequest new_request(std::optional<std::int64_t> previous_max, const WbLookupTiming& timing) {
  WbLookupRequest r;
  r.previous_max = previous_max;
  r.deadline = platform::mono_now() + timing.request_deadline;
  return r;
}

// The answer from the request as it stands, finished or not.
WbLookupAnswer take_answer(const std::string& code, const WbLookupRequest& r) {
  WbLookupAnswer a;
  a.result.code = code;
  if (r.cell_to_print) {
    // A skip left over from an earlier pass does not count against a print.
    a.result.cell_to_print = r.cell_to_print;
    a.result.reaccept = r.reaccept;
    a.result.mark = r.mark;
  } else {
    a.result.reason = r.reason;
    a.result.cell = r.cell;
    a.result.mark = r.mark;
    a.result.skip = r.skip;
  }
  a.details = r.details;
  return a;
}

}  // namespace

platform::MonoTime register_lookup(const std::shared_ptr<WbDatabase>& wb, const std::string& code,
                                   std::optional<std::int64_t> previous_max) {
  std::lock_guard lock(wb->requests_mutex);
  auto it = wb->requests.find(code);
  if (it != wb->requests.end()) {
    // A joining worker leaves the first one's previous maximum and deadline as they are; its own
    // previous_max is not used.
    ++it->second.waiters;
  } else {
    wb->requests.emplace(code, new_request(previous_max, wb->timing));
  }
  // exchange gives back the old value, so only a worker that finds false starts a thread. The
  // request is already in the map by then.
  if (!wb->lookup_running.exchange(true)) {
    auto started = platform::spawn_detached([wb] { wb_lookup(wb); });
    if (!started)
      fatal("Не удалось запустить поиск в базе WB: " + started.error(),
            "«Морвейн» будет закрыт: не удалось запустить поиск в базе WB.");
  }
  return platform::mono_now() + wb->timing.worker_wait;
}

WbLookupAnswer await_lookup(WbDatabase& wb, const std::string& code, platform::MonoTime wait_end) {
  std::unique_lock lock(wb.requests_mutex);
  for (;;) {
    auto it = wb.requests.find(code);
    if (it == wb.requests.end() || it->second.done || platform::mono_now() >= wait_end) break;
    // Read under the lock while the request is still open: if the counter is raised between the
    // unlock and the wait, it no longer equals `seen`, and the wait does not sleep through that
    // wake.
    std::uint32_t seen = wb.wake_counter.load();
    lock.unlock();
    // Rounded up so that a short remainder is not cut to zero: 0.4 ms left becomes 1 ms.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(wait_end - platform::mono_now());
    platform::wait_on_address(wb.wake_counter, seen, std::min(left, wb.timing.worker_poll));
    lock.lock();
  }
  auto it = wb.requests.find(code);
  if (it == wb.requests.end()) {
    // Only a caller that never registered gets here.
    WbLookupAnswer a;
    a.result.code = code;
    a.result.reason = "Товар не найден в базе WB";
    return a;
  }
  WbLookupAnswer answer = take_answer(code, it->second);
  // The answer was copied out first, because erasing destroys the request it came from.
  if (--it->second.waiters == 0) wb.requests.erase(it);
  return answer;
}

WbLookupAnswer wb_lookup_scan(const std::shared_ptr<WbDatabase>& wb, const std::string& code,
                              std::optional<std::int64_t> previous_max) {
  auto wait_end = register_lookup(wb, code, previous_max);
  return await_lookup(*wb, code, wait_end);
}

}  // namespace morvane
