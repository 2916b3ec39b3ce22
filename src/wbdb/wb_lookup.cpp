#include "wbdb/wb_lookup.h"

#include <chrono>
#include <thread>

#include "platform/address_wait.h"
#include "wbdb/wb_classify.h"
#include "wbdb/wb_file_state.h"
#include "wbdb/wb_read.h"
#include "wbdb/wb_snapshot.h"

namespace morvane {

namespace {

std::vector<std::string> open_codes(const WbDatabase& wb) {
  std::vector<std::string> codes;
  for (const auto& [code, request] : wb.requests)
    if (!request.done) codes.push_back(code);
  return codes;
}

// Called with requests_mutex held, after the requests changed.
void wake_waiters(WbDatabase& wb) {
  wb.wake_counter.fetch_add(1);
  platform::wake_by_address_all(wb.wake_counter);
}

std::int64_t utc_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(platform::wall_now().time_since_epoch()).count();
}

ClassifyInputs pass_inputs(const WbDatabase& wb) {
  ClassifyInputs in;
  in.acceptance_only = wb.acceptance_only;
  in.has_acceptance_column = wb.has_acceptance_column;
  in.reaccept_print = wb.reaccept_print;
  {
    std::lock_guard lock(wb.window_mutex);
    in.acceptance_window = wb.acceptance_window;
  }
  in.now_utc_ms = utc_now_ms();
  in.settle = wb.timing.settle;
  return in;
}

void decide_and_wake(WbDatabase& wb, const LookupSnapshot& snap, ClassifyInputs in) {
  std::lock_guard lock(wb.requests_mutex);
  in.now = platform::mono_now();
  for (auto& [code, request] : wb.requests)
    if (!request.done) classify_request(code, request, snap, in);
  wake_waiters(wb);
}

// While a rollback journal exists the WB application is writing: hold the
// reading off for a while after it first appears, then read anyway.
class JournalGate {
 public:
  explicit JournalGate(std::chrono::milliseconds wait) : wait_(wait) {}

  bool hold(const std::string& db_path) {
    if (!wb_journal_exists(db_path)) {
      seen_ = false;
      return false;
    }
    auto now = platform::mono_now();
    if (!seen_) {
      seen_ = true;
      since_ = now;
    }
    return now - since_ < wait_;
  }

  // The journal was there at the last look.
  bool present() const { return seen_; }

 private:
  std::chrono::milliseconds wait_;
  bool seen_ = false;  // a journal has been there since `since_`
  platform::MonoTime since_{};
};

}  // namespace

void finish_lookups(WbDatabase& wb, bool all, const std::optional<std::string>& text) {
  auto now = platform::mono_now();
  std::lock_guard lock(wb.requests_mutex);
  for (auto& [code, request] : wb.requests) {
    if (request.done || !(all || now >= request.deadline)) continue;
    request.done = true;
    if (text) request.reason = *text;
  }
  wake_waiters(wb);
}

void wb_lookup(std::shared_ptr<WbDatabase> wb) {
  const WbLookupTiming timing = wb->timing;
  JournalGate journal(timing.journal_wait);
  for (;;) {
    std::vector<std::string> batch;
    {
      std::lock_guard lock(wb->requests_mutex);
      batch = open_codes(*wb);
      if (batch.empty()) {
        // Cleared in the same critical section that found nothing open, so a
        // worker registering now either is seen by a pass or starts a thread.
        wb->lookup_running = false;
        return;
      }
    }
    auto path = wb_db_path(*wb);
    if (!path) {
      finish_lookups(*wb, true, std::string(kWbDbNotFound));
      continue;
    }
    if (journal.hold(*path)) {
      finish_lookups(*wb, false, std::nullopt);
      std::this_thread::sleep_for(timing.pass_pause);
      continue;
    }
    auto snap = read_pass_snapshot(*wb, *path, batch, journal.present());
    if (!snap) {
      // SQLite errors are never shown: the requests end at their deadlines.
      finish_lookups(*wb, false, std::nullopt);
      std::this_thread::sleep_for(timing.failed_pause);
      continue;
    }
    decide_and_wake(*wb, *snap, pass_inputs(*wb));
    finish_lookups(*wb, false, std::nullopt);
    std::this_thread::sleep_for(timing.pass_pause);
  }
}

}  // namespace morvane
